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

// Generates the new .DAT file and the new .DIS file and returns the .DAT
// report, CR LF, and the .DIS report. Both new files are put in place only
// once both are complete: after any error neither new path has changed,
// unless putting the .DIS file in place failed after the .DAT file was (the
// error's note then says so). Errors come in the order of the steps: 1021
// when a new path names an input or the other new path, before anything is
// read; the export's; the .DAT step's (its existing file, the new fields,
// writing its new file); the .DIS step's. Memory running out is error 7.
// Each existing file is read once. The existing files are read on a second
// thread while the export loads, so `file_system` must take calls
// for two files at once. With a `monitor`, the run tells it how far it has
// got and stops with error 18, nothing replaced, when it is cancelled before
// the first new file is put in place; the monitor must outlive the run.
std::string RunGeneration(const RunPaths& paths, FileSystem& file_system = RealFileSystem(),
                          RunMonitor* monitor = nullptr);

}  // namespace quorvane

#endif  // QUORVANE_RUN_GENERATION_RUN_H_
