#ifndef QUORVANE_UI_PATH_BOX_H_
#define QUORVANE_UI_PATH_BOX_H_

#include <QLineEdit>

namespace quorvane {

// A text box for a file path. A file dropped on it from the desktop's file
// manager replaces its text with the file's local path; other drops behave as
// in any text box. A path wider than the box shows whole as its tooltip.
class PathBox : public QLineEdit {
  Q_OBJECT

 public:
  explicit PathBox(QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void UpdateToolTip();
};

}  // namespace quorvane

#endif  // QUORVANE_UI_PATH_BOX_H_
