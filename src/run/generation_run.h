#ifndef QUORVANE_RUN_GENERATION_RUN_H_
#define QUORVANE_RUN_GENERATION_RUN_H_

#include <filesystem>
#include <string>

#include "io/file_system.h"
#include "run/run_monitor.h"

namespace quorvane {

// The five paths of one run, as the user gave them.
struct RunPaths {
  std::filesystem::path xml_export;
  std::filesystem::path existing_dat;
  std::filesystem::path new_dat;
  std::filesystem::path existing_dis;
  std::filesystem::path new_dis;
};

// Generates the new .DAT file, then the new .DIS file, and returns the .DAT
// report, CR LF, and the .DIS report. Before anything is read, throws
// GenerationError(kErrorPathClash) when a new path names an input or the
// other new path. Any other GenerationError stops the run where it stands:
// each new file is replaced whole or not at all, and the new .DAT file stays
// written when the .DIS step fails (the error's note then says so). Memory
// running out is error 7. The existing files are read on a second thread
// while the export loads; `file_system` is used by one thread at a time, so
// it need not be thread-safe. With a `monitor`, the run tells it how far it
// has got and stops with error 18, nothing replaced, when it is cancelled
// before the new .DAT file is put in place; the monitor must outlive the run.
std::string RunGeneration(const RunPaths& paths, FileSystem& file_system = RealFileSystem(),
                          RunMonitor* monitor = nullptr);

}  // namespace quorvane

#endif  // QUORVANE_RUN_GENERATION_RUN_H_
