#ifndef QUORVANE_RUN_GENERATION_RUN_H_
#define QUORVANE_RUN_GENERATION_RUN_H_

#include <filesystem>
#include <string>

#include "generate/identifier_list.h"
#include "io/file_system.h"
#include "run/backup_naming.h"
#include "run/kept_file_system.h"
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

// What a run does with the new paths.
enum class RunMode {
  kWrite,   // puts both new files in place
  kDryRun,  // every step and check of kWrite, but nothing is written or made
  kCheck,   // as kDryRun, and compares each new file with what its path holds
};

struct RunOptions {
  RunMode mode = RunMode::kWrite;
  // Each new path is its existing file (`new_dat` == `existing_dat`, and
  // likewise for the .DIS file); the path guard allows these two clashes.
  bool in_place = false;
  // Unless kNone, a new path that holds a file keeps it under the name
  // this chooses (see BackupSuffixFor and KeepBackup), both made before
  // either file is put in place; a failure there is error 75 with both
  // paths unchanged.
  BackupChoice backup;
  // Sets the outcome's identifier lists.
  bool list_changes = false;
  // kCheck: sets each file outcome's `kept`, to show the change.
  bool keep_new_files = false;
};

// One new file's part of a run's outcome.
struct FileOutcome {
  IdentifierList added;    // as its report lists them, trimmed
  IdentifierList removed;
  bool would_change = false;  // kCheck: its path lacks exactly the new file
  KeptFile kept;              // with keep_new_files
};

struct RunOutcome {
  std::string report;
  FileOutcome dat;
  FileOutcome dis;
};

// The run as above, done as `options` say. In kDryRun and kCheck the new
// paths meet the checks the writer makes before it makes anything, and
// nothing is put in place.
RunOutcome RunGeneration(const RunPaths& paths, const RunOptions& options,
                         FileSystem& file_system = RealFileSystem(), RunMonitor* monitor = nullptr);

}  // namespace quorvane

#endif  // QUORVANE_RUN_GENERATION_RUN_H_
