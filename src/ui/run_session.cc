#include "ui/run_session.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <new>
#include <system_error>
#include <utility>

#include "errors/generation_error.h"
#include "text/utf8_from_windows1252.h"

namespace quorvane {
namespace {

constexpr std::string_view kMessageCaption = "QuorvaneFinal2";
// A run shorter than this is over before progress would help.
constexpr std::chrono::milliseconds kProgressDelay{500};
// 100% is the run's end, which the window shows by its box, not its bar.
constexpr int kLastPercentOfARun = 99;

int Percent(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return 0;
  return static_cast<int>(std::min<std::uint64_t>(part, whole) * 100 / whole);
}

}  // namespace

MessageView ReportMessage(std::string_view report) {
  return {false, std::string(kMessageCaption), Utf8FromWindows1252(report)};
}

MessageView ErrorMessage(const GenerationError& error) {
  // As what() has it, but each path with its own characters.
  std::string text = "Error " + std::to_string(error.number()) + ": " + error.Utf8Description();
  // What the run did before it stopped is a paragraph of its own.
  if (!error.Utf8Note().empty()) text += "\r\n\r\n" + error.Utf8Note();
  return {true, std::string(kMessageCaption), std::move(text)};
}

MessageView FaultMessage(std::string_view what) {
  return {true, std::string(kMessageCaption), "Error: " + std::string(what)};
}

RunSession::RunSession(GenerationRunner run, ThreadStarter start_thread)
    : run_(std::move(run)), start_thread_(std::move(start_thread)) {
  if (!run_) {
    run_ = [](const RunPaths& paths, RunMonitor& monitor) {
      return RunGeneration(paths, RealFileSystem(), &monitor);
    };
  }
  if (!start_thread_) {
    start_thread_ = [](std::function<void()> work) { return std::thread(std::move(work)); };
  }
}

RunSession::~RunSession() {
  if (monitor_ != nullptr) monitor_->RequestCancel();
  Wait();
}

void RunSession::Start(const RunPaths& paths, std::function<void()> ended) {
  if (running_) return;
  monitor_ = std::make_unique<RunMonitor>();
  outcome_.reset();
  ended_ = false;
  close_when_ended_ = false;
  started_ = std::chrono::steady_clock::now();
  running_ = true;
  try {
    worker_ = start_thread_([this, paths, ended] {
      try {
        outcome_ = ReportMessage(run_(paths, *monitor_));
      } catch (const GenerationError& error) {
        // A cancelled run replaced nothing, whatever stopped it first.
        if (!monitor_->Cancelled()) outcome_ = ErrorMessage(error);
      } catch (const std::bad_alloc&) {
        outcome_ = ErrorMessage(OutOfMemoryError());
      } catch (const std::exception& error) {
        outcome_ = FaultMessage(error.what());
      }
      ended_.store(true, std::memory_order_release);
      if (ended) ended();
    });
    return;
  } catch (const std::system_error& error) {
    outcome_ = ErrorMessage(ThreadNotStartedError(error.code()));
  } catch (const std::bad_alloc&) {
    outcome_ = ErrorMessage(OutOfMemoryError());
  }
  // No thread: the run ends before it began.
  ended_ = true;
  if (ended) ended();
}

bool RunSession::Poll() {
  if (!running_ || !ended_.load(std::memory_order_acquire)) return false;
  Wait();
  running_ = false;
  return true;
}

void RunSession::Wait() {
  if (worker_.joinable()) worker_.join();
}

RunView RunSession::progress() const {
  if (!running_) return {};
  return ViewOf(monitor_->Now(),
                std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - started_),
                monitor_->Cancelled());
}

bool RunSession::Cancel() { return running_ && monitor_->RequestCancel(); }

void RunSession::CloseWhenEnded() {
  close_when_ended_ = true;
  Cancel();
}

RunView RunSession::ViewOf(const RunMonitor::Progress& progress, std::chrono::milliseconds elapsed,
                           bool cancelled) {
  RunView view;
  view.show_progress = elapsed >= kProgressDelay;
  view.can_cancel = progress.can_cancel && !cancelled;
  const std::uint64_t to_read = progress.export_size + progress.existing_size;
  // Every input has been read before the first new file is opened; a file
  // that shrank meanwhile must not hold the figure back.
  const std::uint64_t read =
      progress.writing ? to_read
                       : std::min(progress.export_read, progress.export_size) +
                             std::min(progress.existing_read, progress.existing_size);
  const std::uint64_t written = progress.writing ? progress.existing_copied : 0;
  // The new files hold about the existing files' lines; once more is written
  // the estimate grows with it, so the figure rises slower but never falls.
  const std::uint64_t to_write = std::max(progress.existing_size, written);
  view.percent = std::min(Percent(read + written, to_read + to_write), kLastPercentOfARun);
  view.stage = cancelled ? std::string("Cancelling...")
                         : (progress.writing ? "Writing the new files: " : "Reading the files: ") +
                               std::to_string(view.percent) + "%";
  return view;
}

}  // namespace quorvane
