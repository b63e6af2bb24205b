#ifndef QUORVANE_UI_QT_DIALOGS_H_
#define QUORVANE_UI_QT_DIALOGS_H_

#include <memory>
#include <optional>

#include <QDialog>
#include <QString>

#include "ui/dialogs.h"

class QWidget;

namespace quorvane {

// The dialogs of a window, made with Qt. Each browse opens a file dialog of
// its own, named "dlgSaver", so that nothing one browse chose shows in the
// next.
class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(QWidget* window);

  std::optional<QString> BrowseForFile(const FileQuestion& question, const QString& folder,
                                       const QString& file_name) override;
  void ShowMessage(MessageKind kind, const QString& caption, const QString& text) override;

 private:
  QWidget* window_;
};

// The box ShowMessage shows under `caption`, with one OK button. An error is
// a QMessageBox with the critical icon and `text` selectable. A report is a
// ReportView named "messageText", sized to fit its lines but never beyond
// the screen, with no icon; it has the focus, so that its lines can be
// selected and copied at once, and Enter or Escape closes the box.
std::unique_ptr<QDialog> CreateMessageDialog(QWidget* parent, MessageKind kind,
                                             const QString& caption, const QString& text);

}  // namespace quorvane

#endif  // QUORVANE_UI_QT_DIALOGS_H_
