#ifndef QUORVANE_UI_MAIN_WINDOW_H_
#define QUORVANE_UI_MAIN_WINDOW_H_

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <QTimer>
#include <QWidget>

#include "ui/dialogs.h"
#include "ui/run_session.h"
#include "ui/window_layout.h"
#include "ui/window_model.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QStyle;
class QPushButton;

namespace quorvane {

class StageLine;

// The program's window: five path boxes, a browse button beside each, and
// the button that generates the new files. The rules live in the core, in
// WindowModel and in RunSession; the window shows them.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // Without `dialogs` the window uses Qt's dialogs; without `run`, the core's
  // RunGeneration; without `settings`, the user's settings for this program.
  explicit MainWindow(std::unique_ptr<Dialogs> dialogs = nullptr, GenerationRunner run = nullptr,
                      std::unique_ptr<SettingsStore> settings = nullptr);
  // Cancels a run still going and waits for it.
  ~MainWindow() override;

  // Saves the paths and starts the run over them; the window stays live and
  // shows its progress. When the run ends it shows the report or the error
  // and closes, which ends the program; a cancelled run returns to the
  // window as it was. Does nothing during a run.
  void OnGenerate();
  // Lets the user choose `box`'s path. Does nothing during a run.
  void OnBrowse(PathBoxId box);
  // Asks the run to stop before it replaces a file; too late once the new
  // files are being put in place.
  void OnCancel();

  bool IsRunning() const { return session_.IsRunning(); }
  // The program's exit status once the window has closed: 1 after an error
  // box, 0 otherwise.
  int ExitStatus() const { return session_.ExitStatus(); }

 protected:
  // Closing during a run cancels it and closes once it has stopped.
  void closeEvent(QCloseEvent* event) override;
  // Escape cancels a run, and does nothing else.
  void keyPressEvent(QKeyEvent* event) override;
  // A new font lays the window out again.
  void changeEvent(QEvent* event) override;
  // Enter on a focused button presses it, and a button the program focuses
  // shows its focus.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct PlacedWidget {
    QWidget* widget;
    TwipsRect twips;
  };
  template <typename Widget>
  Widget* Place(Widget* widget, const char* name, const TwipsRect& twips);
  QPushButton* PlaceButton(const char* name, const TwipsRect& twips);
  // The layout table's scale for the window's font: 1 unless a caption or a
  // box's text would not show whole.
  double FontScaleNow() const;
  // Places every control and sizes the window at that scale.
  void LayOut();
  // Says settings that could not be read or saved on the stage line.
  void ShowSettingsNotice();
  void SayOnStageLine(const std::string& notice);
  void SetRunning(bool running);
  // Shows or hides the stage line, the progress bar and Cancel together.
  void SetProgressVisible(bool visible);
  void ShowProgress();
  // Once the run has ended, which its thread tells through the event loop:
  // shows what it came to.
  void OnRunEnded();

  std::unique_ptr<Dialogs> dialogs_;
  std::unique_ptr<SettingsStore> settings_;
  WindowModel model_;
  RunSession session_;

  QPushButton* generate_button_;
  std::array<QLineEdit*, kPathBoxes.size()> path_boxes_{};
  std::array<QPushButton*, kPathBoxes.size()> browse_buttons_{};
  std::array<QLabel*, kPathBoxes.size()> labels_{};
  std::vector<PlacedWidget> placed_;
  // Draws the captions, their access keys underlined only while Alt is held;
  // none on Windows, whose style does so itself.
  QStyle* access_key_style_ = nullptr;
  StageLine* stage_label_;
  QProgressBar* progress_bar_;
  QPushButton* cancel_button_;
  QTimer progress_timer_;
  // What the settings' save at Generate came to, said again in the box at
  // the run's end (or on the stage line after a cancelled run): the stage
  // line shows the run meanwhile, and the window closes after the box.
  std::string run_notice_;
};

}  // namespace quorvane

#endif  // QUORVANE_UI_MAIN_WINDOW_H_
