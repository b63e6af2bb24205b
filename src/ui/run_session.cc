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

int Percent(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return 0;
  return static_cast<int>(std::min<std::uint64_t>(part, whole) * 100 / whole);
}

}  // namespace

MessageView ReportMessage(std::string_view report) {
  return {false, std::string(kMessageCaption), Utf8FromWindows1252(report)};
}

MessageView ErrorMessage(const GenerationError& error) {
  std::string text = Utf8FromWindows1252(error.what());
  // What the run did before it stopped is a paragraph of its own.
  if (!error.note().empty()) text += "\r\n\r\n" + Utf8FromWindows1252(error.note());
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
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  // No thread (a process or memory limit): the run ends before it began.
  outcome_ = ErrorMessage(OutOfMemoryError());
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
  if (!progress.writing) {
    // Reading is the first half of the run, writing the second.
    view.percent = Percent(progress.export_read + progress.existing_read,
                           progress.export_size + progress.existing_size) / 2;
    view.stage = "Reading: export " +
                 std::to_string(Percent(progress.export_read, progress.export_size)) +
                 "%, existing files " +
                 std::to_string(Percent(progress.existing_read, progress.existing_size)) + "%";
  } else {
    const int written = Percent(progress.existing_copied, progress.existing_size);
    view.percent = 50 + written / 2;
    view.stage = "Writing the new files: " + std::to_string(written) + "%";
  }
  if (cancelled) view.stage = "Cancelling...";
  return view;
}

}  // namespace quorvane
