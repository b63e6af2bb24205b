#ifndef QUORVANE_UI_FORM1_H_
#define QUORVANE_UI_FORM1_H_

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QTimer>
#include <QWidget>

#include "run/generation_run.h"
#include "run/run_monitor.h"
#include "ui/dialogs.h"
#include "ui/window_model.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;

namespace quorvane {

// What the Generate button runs, on a thread of its own: RunGeneration on the
// real file system, unless a test puts something else in its place.
using GenerationRunner = std::function<std::string(const RunPaths&, RunMonitor&)>;

// The program's window: five path boxes, a browse button beside each, and
// the button that generates the new files. The rules live in the core and in
// WindowModel; the window shows them.
class Form1 : public QWidget {
  Q_OBJECT

 public:
  // Without `dialogs` the window uses Qt's dialogs; without `run`, the core's
  // RunGeneration; without `settings`, the user's settings for this program.
  explicit Form1(std::unique_ptr<Dialogs> dialogs = nullptr, GenerationRunner run = nullptr,
                 std::unique_ptr<SettingsStore> settings = nullptr);
  // Cancels a run still going and waits for it.
  ~Form1() override;

  // Saves the paths and starts the run over them; the window stays live and
  // shows its progress. When the run ends it shows the report or the error
  // and closes, which ends the program; a cancelled run returns to the
  // window as it was.
  void Command1_Click();
  // Browse for the input .DIS, input .DAT, new .DIS, export and new .DAT file.
  void Command2_Click();
  void Command3_Click();
  void Command4_Click();
  void Command5_Click();
  void Command6_Click();
  // Asks the run to stop before it replaces a file; too late once the new
  // .DAT file is being put in place.
  void CancelRun();

  bool IsRunning() const { return worker_ != nullptr; }

 protected:
  // Closing during a run cancels it and closes once it has stopped.
  void closeEvent(QCloseEvent* event) override;
  // Enter on a focused button presses it, and a button the program focuses
  // shows its focus.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BrowseInto(PathBoxId box);
  void SetRunning(bool running);
  // Shows or hides the stage line, the progress bar and Cancel together.
  void SetProgressVisible(bool visible);
  void ShowProgress();
  void RunEnded();

  std::unique_ptr<Dialogs> dialogs_;
  GenerationRunner run_;
  std::unique_ptr<SettingsStore> settings_;
  WindowModel model_;

  QPushButton* Command1_;
  std::array<QLineEdit*, kPathBoxes.size()> boxes_{};
  std::array<QPushButton*, kPathBoxes.size()> browse_buttons_{};
  QLabel* run_stage_;
  QProgressBar* run_progress_;
  QPushButton* cancel_;

  // The run under way: its thread, its monitor, and what to show at its end,
  // set by the thread before it finishes (nothing when it was cancelled).
  QThread* worker_ = nullptr;
  std::unique_ptr<RunMonitor> monitor_;
  std::optional<MessageView> outcome_;
  std::chrono::steady_clock::time_point run_started_;
  QTimer progress_timer_;
  bool close_after_run_ = false;
};

}  // namespace quorvane

#endif  // QUORVANE_UI_FORM1_H_
