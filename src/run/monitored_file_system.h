#ifndef QUORVANE_RUN_MONITORED_FILE_SYSTEM_H_
#define QUORVANE_RUN_MONITORED_FILE_SYSTEM_H_

#include <memory>

#include "io/file_system.h"
#include "run/run_monitor.h"

namespace quorvane {

// A file system that tells `monitor` how much of each file a run has read
// and written, and stops the run at the next block once a cancel is
// accepted. Both must outlive it and every file it opens. Safe to use from
// two threads as the inner file system is.
class MonitoredFileSystem : public FileSystem {
 public:
  MonitoredFileSystem(FileSystem& inner, RunMonitor& monitor) : inner_(inner), monitor_(monitor) {}

  std::unique_ptr<InputFile> OpenForReading(const NamedFile& file, InputKind kind,
                                            int& error) override;
  std::unique_ptr<LineWriter> OpenForWriting(const NamedFile& file) override;

 private:
  FileSystem& inner_;
  RunMonitor& monitor_;
};

}  // namespace quorvane

#endif  // QUORVANE_RUN_MONITORED_FILE_SYSTEM_H_
