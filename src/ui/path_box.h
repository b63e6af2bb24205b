#ifndef QUORVANE_UI_PATH_BOX_H_
#define QUORVANE_UI_PATH_BOX_H_

#include <QLineEdit>

namespace quorvane {

// A text box for a file path. A file dropped on it from the desktop's file
// manager replaces its text with the file's local path; other drops behave as
// in any text box.
class PathBox : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

}  // namespace quorvane

#endif  // QUORVANE_UI_PATH_BOX_H_
