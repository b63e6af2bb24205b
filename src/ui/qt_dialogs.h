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

  std::optional<QString> BrowseForFile(BrowseKind kind, const QString& folder,
                                       const QString& file_name) override;
  void ShowMessage(MessageKind kind, const QString& caption, const QString& text) override;

 private:
  QWidget* window_;
};

// The box ShowMessage shows: `text` in a read-only, scrolling, selectable
// area named "messageText" under `caption`, with one OK button, never beyond
// the screen. A report is a ReportView sized to fit its lines, with no icon;
// an error is a QPlainTextEdit whose long lines wrap, beside the critical
// icon.
std::unique_ptr<QDialog> CreateMessageDialog(QWidget* parent, MessageKind kind,
                                             const QString& caption, const QString& text);

}  // namespace quorvane

#endif  // QUORVANE_UI_QT_DIALOGS_H_
