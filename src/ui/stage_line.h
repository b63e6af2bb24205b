#ifndef QUORVANE_UI_STAGE_LINE_H_
#define QUORVANE_UI_STAGE_LINE_H_

#include <QLabel>
#include <QString>

namespace quorvane {

// The window's one line of news: a run's stage, or a notice about the
// settings. Screen readers name it by what it says and are told each new
// stage or notice (not each step of its figure); a text wider than the line
// is shortened in its middle, keeping how it ends (a reason, a figure), and
// shows whole as its tooltip.
class StageLine : public QLabel {
  Q_OBJECT

 public:
  explicit StageLine(QWidget* parent = nullptr);

  void Say(const QString& text);
  // The whole text, however it is shortened on screen.
  const QString& said() const { return said_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Fit();

  QString said_;
  QString announced_;  // the last text read out, without its figures
};

}  // namespace quorvane

#endif  // QUORVANE_UI_STAGE_LINE_H_
