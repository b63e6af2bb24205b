#ifndef QUORVANE_RUN_MONITORED_FILE_SYSTEM_H_
#define QUORVANE_RUN_MONITORED_FILE_SYSTEM_H_

#include <atomic>
#include <memory>

#include "io/file_system.h"
#include "run/run_monitor.h"

namespace quorvane {

// A file system that tells `monitor` how much of each file a run has read and
// stops the run at the next line once a cancel is accepted. Files opened for
// reading before the first new file count as read for their records, later
// ones as copied. Committing a new file first asks `monitor` whether it may
// still replace files. Both must outlive it and every file it opens.
class MonitoredFileSystem : public FileSystem {
 public:
  MonitoredFileSystem(FileSystem& inner, RunMonitor& monitor) : inner_(inner), monitor_(monitor) {}

  std::unique_ptr<LineReader> OpenForReading(const NamedFile& file) override;
  std::unique_ptr<LineWriter> OpenForWriting(const NamedFile& file) override;

 private:
  FileSystem& inner_;
  RunMonitor& monitor_;
  std::atomic<bool> writing_{false};
};

}  // namespace quorvane

#endif  // QUORVANE_RUN_MONITORED_FILE_SYSTEM_H_
