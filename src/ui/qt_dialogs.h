#ifndef QUORVANE_UI_QT_DIALOGS_H_
#define QUORVANE_UI_QT_DIALOGS_H_

#include <memory>
#include <optional>

#include <QDialog>
#include <QString>

#include "ui/dialogs.h"

class QFileDialog;
class QWidget;

namespace quorvane {

// The dialogs of a window, made with Qt. One file dialog, named "dlgSaver"
// and owned by the window, serves every browse for the window's life.
class QtDialogs : public Dialogs {
 public:
  explicit QtDialogs(QWidget* window);

  std::optional<QString> BrowseForFile(BrowseKind kind, const QString& start) override;
  void ShowMessage(const QString& caption, const QString& text) override;

 private:
  QWidget* window_;
  QFileDialog* dlgSaver_;
};

// The box ShowMessage shows: `text` in a read-only, scrolling, selectable
// area sized to fit it but never beyond the screen, under `caption`, with one
// OK button and no icon.
std::unique_ptr<QDialog> CreateMessageDialog(QWidget* parent, const QString& caption,
                                             const QString& text);

}  // namespace quorvane

#endif  // QUORVANE_UI_QT_DIALOGS_H_
