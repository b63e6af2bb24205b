#ifndef QUORVANE_UI_PATH_BOX_H_
#define QUORVANE_UI_PATH_BOX_H_

#include <QLineEdit>

namespace quorvane {

// A text box for a file path. A file dropped on it from the desktop's file
// manager replaces its text with the file's local path and is told by
// FileDropped; other drops behave as in any text box. A path wider than the
// box shows its end, the file name, while the box is not being edited, and
// whole as its tooltip. A key pressed with Alt never edits it: Alt+letter is
// an access key, even one that does nothing at the time.
class PathBox : public QLineEdit {
  Q_OBJECT

 public:
  explicit PathBox(QWidget* parent = nullptr);

 signals:
  void FileDropped(const QString& path);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void UpdateToolTip();
};

}  // namespace quorvane

#endif  // QUORVANE_UI_PATH_BOX_H_
