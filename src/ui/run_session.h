#ifndef QUORVANE_UI_RUN_SESSION_H_
#define QUORVANE_UI_RUN_SESSION_H_

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "run/generation_run.h"
#include "run/run_monitor.h"

namespace quorvane {

class GenerationError;

// What a window shows while a run goes on.
struct RunView {
  bool show_progress = false;  // only for a run that has taken a while
  int percent = 0;             // of the whole run's work, 0 to 100
  std::string stage;           // e.g. "Reading the files: 45%", the same figure
  bool can_cancel = true;
};

// A box to show when a run ends.
struct MessageView {
  bool is_error = false;
  std::string caption;
  std::string text;  // UTF-8, lines ending in CR LF as the core made them
};

// The box for a run's report (Windows-1252, as the core made it), for the
// error that stopped it (its paths with their own characters, not the code
// page's), and for a fault of the program itself.
MessageView ReportMessage(std::string_view report);
MessageView ErrorMessage(const GenerationError& error);
MessageView FaultMessage(std::string_view what);

// What Generate runs on the session's worker thread: RunGeneration on the
// real file system, unless a test puts something else in its place.
using GenerationRunner = std::function<std::string(const RunPaths&, RunMonitor&)>;
// Starts a thread running `work`; throws std::system_error when the system
// cannot start one.
using ThreadStarter = std::function<std::thread(std::function<void()> work)>;

// A window's runs, one at a time, without a toolkit: the run on a worker
// thread watched by a RunMonitor, what to show while it goes on, its cancel,
// and what to show and whether to close when it has ended. The window calls
// it on its own thread and draws what it says.
class RunSession {
 public:
  // Without `run`, RunGeneration on the real file system; without
  // `start_thread`, std::thread.
  explicit RunSession(GenerationRunner run = nullptr, ThreadStarter start_thread = nullptr);
  // Cancels a run still going and waits for it.
  ~RunSession();
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;

  // Starts a run over `paths`, unless one is going. `ended` is called once
  // the run has ended, on the worker thread; it must only ask the window's
  // thread, through its event loop, to Poll. A thread the system cannot
  // start ends the run at once as error 7, and `ended` is then called on
  // this thread.
  void Start(const RunPaths& paths, std::function<void()> ended = nullptr);
  // From Start until Poll has seen the run end.
  bool IsRunning() const { return running_; }
  // Returns true, once, when the run has ended, after waiting for its
  // thread; outcome() and ShouldClose() then tell what to do.
  bool Poll();

  // What to show now, on a timer: how far the run has got, or that it is
  // being cancelled; nothing to show before the run has gone on a while or
  // when there is no run.
  RunView progress() const;
  // Asks the run to stop. Returns true when it will end without replacing
  // anything; false when there is no run or it has begun replacing files.
  bool Cancel();
  // The user pressed Escape: cancels a run as Cancel does, and does nothing
  // else (with no run, the window ignores the key). Returns what Cancel does.
  bool CancelByKey() { return Cancel(); }
  // The window was closed during the run: cancels it when it still can be,
  // and has the window close once it has ended.
  void CloseWhenEnded();

  // Once the run has ended: the box to show, or nothing when it was
  // cancelled, since no run took place.
  const std::optional<MessageView>& outcome() const { return outcome_; }
  // Once the run has ended: whether the window closes, which ends the
  // program. A run that took place closes it; a cancelled one returns to it
  // unless the window was closed meanwhile.
  bool ShouldClose() const { return outcome_.has_value() || close_when_ended_; }
  // The program's exit status once its window has closed: 1 after an error
  // box, 0 after the report or with no run.
  int ExitStatus() const { return outcome_.has_value() && outcome_->is_error ? 1 : 0; }

  // What to show `elapsed` into a run that has got as far as `progress`,
  // and whose cancel was accepted or not. The figure is the share of the
  // run's work done: the bytes read of the three inputs and those written
  // of the new files, whose size is taken to be the existing files' until
  // more is written. It never goes back while the counts grow, and stays
  // below 100 until the run has ended.
  static RunView ViewOf(const RunMonitor::Progress& progress, std::chrono::milliseconds elapsed,
                        bool cancelled);

 private:
  void Wait();

  GenerationRunner run_;
  ThreadStarter start_thread_;
  std::unique_ptr<RunMonitor> monitor_;
  std::chrono::steady_clock::time_point started_;
  std::optional<MessageView> outcome_;  // set by the worker before `ended_`
  std::atomic<bool> ended_{false};
  bool running_ = false;
  bool close_when_ended_ = false;
  std::thread worker_;
};

}  // namespace quorvane

#endif  // QUORVANE_UI_RUN_SESSION_H_
