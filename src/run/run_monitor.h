#ifndef QUORVANE_RUN_RUN_MONITOR_H_
#define QUORVANE_RUN_RUN_MONITOR_H_

#include <atomic>
#include <cstdint>

namespace quorvane {

// How far a run has got, for a window to show while it goes on, and the way
// to stop it before it replaces a file. The run's threads report through it;
// any other thread may read and cancel at any time. One monitor per run.
class RunMonitor {
 public:
  // Byte counts; a size is 0 when it could not be learnt.
  struct Progress {
    std::uint64_t export_read = 0;
    std::uint64_t export_size = 0;
    std::uint64_t existing_read = 0;  // of both existing files, for their records
    std::uint64_t existing_copied = 0;  // bytes written into the new files, about existing_size in all
    std::uint64_t existing_size = 0;  // of both
    bool writing = false;      // the new files are being written
    bool can_cancel = true;    // false once the first new file is put in place
  };

  // For any thread.
  Progress Now() const;
  // Asks the run to stop. Returns true when it will then end with error 18
  // and nothing replaced; false when it has already begun replacing files
  // (or finished), and so goes on to its end.
  bool RequestCancel();
  // Whether a cancel was asked for and accepted.
  bool Cancelled() const;

  // For the run's threads.
  void SetSizes(std::uint64_t export_size, std::uint64_t existing_size);
  void AddExportRead(std::uint64_t bytes);
  void AddExistingRead(std::uint64_t bytes);
  void AddExistingCopied(std::uint64_t bytes);
  void BeginWriting();
  // Throws CancelledError() when a cancel was accepted.
  void ThrowIfCancelled() const;
  // Called just before the first file is replaced: throws CancelledError()
  // when a cancel was accepted, and accepts none from then on.
  void BeginReplacing();

 private:
  enum State : int { kRunning, kCancelled, kReplacing };
  std::atomic<int> state_{kRunning};
  std::atomic<std::uint64_t> export_read_{0};
  std::atomic<std::uint64_t> export_size_{0};
  std::atomic<std::uint64_t> existing_read_{0};
  std::atomic<std::uint64_t> existing_copied_{0};
  std::atomic<std::uint64_t> existing_size_{0};
  std::atomic<bool> writing_{false};
};

}  // namespace quorvane

#endif  // QUORVANE_RUN_RUN_MONITOR_H_
