/*
 * Holds a run's progress counters and settles whether a cancel or the replacing of files comes
 * first. Both start from kRunning and claim the state by compare-and-exchange, so only one can
 * win, and nothing here moves the state back.
 */
#include "run/run_monitor.h"

#include "errors/generation_error.h"

namespace quorvane {

// Counters are only ever shown, never used to order other memory: relaxed
// operations suffice. The state orders the cancel against the replacing.
RunMonitor::Progress RunMonitor::Now() const {
  // Each value is loaded on its own, so a snapshot taken during a run may mix slightly different
  // moments.
  Progress progress;
  progress.export_read = export_read_.load(std::memory_order_relaxed);
  progress.export_size = export_size_.load(std::memory_order_relaxed);
  progress.existing_read = existing_read_.load(std::memory_order_relaxed);
  progress.existing_copied = existing_copied_.load(std::memory_order_relaxed);
  progress.existing_size = existing_size_.load(std::memory_order_relaxed);
  progress.writing = writing_.load(std::memory_order_relaxed);
  progress.can_cancel = state_.load() != kReplacing;
  return progress;
}

bool RunMonitor::RequestCancel() {
  int expected = kRunning;
  // A failed exchange puts the actual state in `expected`, so repeating an accepted cancel still
  // returns true; once replacing has begun the answer is false.
  return state_.compare_exchange_strong(expected, kCancelled) || expected == kCancelled;
}

bool RunMonitor::Cancelled() const { return state_.load() == kCancelled; }

void RunMonitor::SetSizes(std::uint64_t export_size, std::uint64_t existing_size) {
  export_size_.store(export_size, std::memory_order_relaxed);
  existing_size_.store(existing_size, std::memory_order_relaxed);
}

void RunMonitor::AddExportRead(std::uint64_t bytes) {
  export_read_.fetch_add(bytes, std::memory_order_relaxed);
}

void RunMonitor::AddExistingRead(std::uint64_t bytes) {
  existing_read_.fetch_add(bytes, std::memory_order_relaxed);
}

void RunMonitor::AddExistingCopied(std::uint64_t bytes) {
  existing_copied_.fetch_add(bytes, std::memory_order_relaxed);
}

void RunMonitor::BeginWriting() { writing_.store(true, std::memory_order_relaxed); }

void RunMonitor::ThrowIfCancelled() const {
  // A stale value here only delays the stop to a later check; BeginReplacing makes the binding
  // decision.
  if (state_.load(std::memory_order_relaxed) == kCancelled) throw CancelledError();
}

void RunMonitor::BeginReplacing() {
  int expected = kRunning;
  // Calling this again once replacing has begun is harmless.
  if (state_.compare_exchange_strong(expected, kReplacing) || expected == kReplacing) return;
  throw CancelledError();
}

}  // namespace quorvane
