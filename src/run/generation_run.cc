#include "run/generation_run.h"

#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <system_error>

#include "errors/generation_error.h"
#include "generate/existing_records.h"
#include "generate/export_points.h"
#include "generate/file_roles.h"
#include "generate/path_guard.h"
#include "generate/record_file_generator.h"
#include "io/backup_file.h"
#include "io/preview_file_system.h"
#include "run/monitored_file_system.h"
#include "run/scoped_thread.h"

namespace quorvane {
namespace {

// The existing files as one task reads them beside the export's loading:
// the .DAT file, and the .DIS file or why it could not be read, which its
// own step raises in its turn, after the .DAT step's errors.
struct ExistingFiles {
  ExistingRecords dat;
  ExistingRecords dis;
  std::exception_ptr dis_failure;
};

ExistingFiles ReadExistingFiles(const RunPaths& paths, FileSystem& file_system) {
  ExistingFiles files;
  files.dat = ReadExistingRecords(file_system, kDatFile, paths.existing_dat);
  try {
    files.dis = ReadExistingRecords(file_system, kDisFile, paths.existing_dis);
  } catch (...) {
    files.dis_failure = std::current_exception();
  }
  return files;
}

// Loads the export while a second thread reads the existing files: the one
// step that runs beside another. The export's errors come first.
ExportPoints LoadExportAndExistingFiles(const RunPaths& paths, FileSystem& file_system,
                                        ExistingFiles& existing) {
  ScopedThread reading([&] { existing = ReadExistingFiles(paths, file_system); });
  ExportPoints points = LoadExport(file_system, paths.xml_export);
  reading.Join();
  return points;
}

// The run up to its first change on disk: both new files complete beside
// their paths, and the joined report.
struct CompleteRun {
  GeneratedFile dat;
  GeneratedFile dis;
  std::string report;
};

// The names the files at the new paths are kept under, when kept.
struct BackupPaths {
  std::filesystem::path dat;
  std::filesystem::path dis;
};

CompleteRun MakeNewFiles(const RunPaths& paths, const RunOptions& options,
                         const std::optional<BackupPaths>& backups, FileSystem& file_system) {
  // Named first: the checks' lists then only refer to them.
  const NamedFile xml_export{paths.xml_export, kXmlExportRole};
  const NamedFile existing_dat{paths.existing_dat, kExistingDatRole};
  const NamedFile new_dat{paths.new_dat, kNewDatRole};
  const NamedFile existing_dis{paths.existing_dis, kExistingDisRole};
  const NamedFile new_dis{paths.new_dis, kNewDisRole};
  if (options.in_place) {
    GuardNewPaths({{new_dat, {xml_export, existing_dis}}, {new_dis, {xml_export, existing_dat}}});
  } else {
    GuardNewPaths({{new_dat, {xml_export, existing_dat, existing_dis, new_dis}},
                   {new_dis, {xml_export, existing_dat, existing_dis}}});
  }
  // A backup replaces what is at its path, as a new file does.
  if (backups) {
    const NamedFile dat_backup{backups->dat, kNewDatBackupRole};
    const NamedFile dis_backup{backups->dis, kNewDisBackupRole};
    GuardNewPaths(
        {{dat_backup, {xml_export, existing_dat, existing_dis, new_dat, new_dis}},
         {dis_backup, {xml_export, existing_dat, existing_dis, new_dat, new_dis, dat_backup}}});
  }
  // Refused before the export is read, so that this error comes first
  // however the reading beside the export's loading goes.
  for (const NamedFile* existing_file : {&existing_dat, &existing_dis}) {
    if (const int error = CheckRegularFileIfPresent(existing_file->path); error != 0) {
      throw FileError("open", *existing_file, error);
    }
  }
  CompleteRun run;
  ExistingFiles existing;
  ExportPoints points = LoadExportAndExistingFiles(paths, file_system, existing);
  run.dat = GenerateDATFile(points, existing.dat, paths.new_dat, file_system, options.list_changes);
  existing.dat = ExistingRecords();  // its memory is the .DIS step's now
  if (existing.dis_failure) std::rethrow_exception(existing.dis_failure);
  run.dis = GenerateDISFile(points, existing.dis, paths.new_dis, file_system, options.list_changes);
  // Two paths that looked different may reach one folder (a bind mount).
  if (run.dis.writer->ReplacesSameFileAs(*run.dat.writer)) {
    throw PathClashError(kNewDisRole, paths.new_dis, kNewDatRole, paths.new_dat);
  }
  run.report.reserve(run.dat.report.size() + 2 + run.dis.report.size());
  run.report.append(run.dat.report).append("\r\n").append(run.dis.report);
  return run;
}

// Called while the .DIS file's failure is being thrown: puts the previous
// .DAT file back, or, where that fails, adds to that failure that the new
// .DAT file stays written.
void PutDatFileBack(LineWriter& dat_writer, const std::filesystem::path& new_dat) {
  std::filesystem::path kept_previous;
  try {
    dat_writer.RollBack();
    return;
  } catch (const GenerationError& failure) {
    if (failure.role() == kKeptPreviousVersionRole) kept_previous = failure.path();
  } catch (...) {
  }
  const auto dat_written = [&new_dat, &kept_previous] {
    ErrorDescription note("The new .DAT file '");
    note.Path(new_dat).Text("' was written.");
    if (!kept_previous.empty()) note.Text(" The previous one is kept as '").Path(kept_previous).Text("'.");
    return note;
  };
  try {
    throw;
  } catch (const GenerationError& error) {
    throw error.WithNote(dat_written());
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError().WithNote(dat_written());
  }
}

// The size of `path`, or 0 when it cannot be learnt: only for showing progress.
std::uint64_t SizeForProgress(const std::filesystem::path& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<std::uint64_t>(size);
}

RunOutcome Run(const RunPaths& paths, const RunOptions& options, FileSystem& real_files,
               RunMonitor* monitor) {
  // A preview's writers write nothing, and their Commit does nothing.
  PreviewFileSystem preview(real_files, options.mode == RunMode::kCheck);
  KeptFileSystem kept(preview);
  const bool keeps = options.mode == RunMode::kCheck && options.keep_new_files;
  FileSystem& file_system = options.mode == RunMode::kWrite ? real_files
                            : keeps                         ? static_cast<FileSystem&>(kept)
                                                            : preview;
  std::optional<BackupPaths> backups;
  std::filesystem::path dat_suffix;
  std::filesystem::path dis_suffix;
  if (options.backup.style != BackupStyle::kNone) {
    dat_suffix = BackupSuffixFor(paths.new_dat, options.backup);
    dis_suffix = BackupSuffixFor(paths.new_dis, options.backup);
    backups = BackupPaths{BackupPath(paths.new_dat, dat_suffix),
                          BackupPath(paths.new_dis, dis_suffix)};
  }
  CompleteRun run;
  if (monitor != nullptr) {
    monitor->SetSizes(SizeForProgress(paths.xml_export),
                      SizeForProgress(paths.existing_dat) + SizeForProgress(paths.existing_dis));
    MonitoredFileSystem monitored(file_system, *monitor);
    run = MakeNewFiles(paths, options, backups, monitored);
    monitor->BeginReplacing();
  } else {
    run = MakeNewFiles(paths, options, backups, file_system);
  }
  // Another program holding either new file open fails the run before
  // anything moves, and before an older backup goes.
  run.dat.writer->PrepareCommit();
  run.dis.writer->PrepareCommit();
  if (backups) {
    // Both checked before either is made, so a run that fails here keeps
    // every older backup.
    CheckBackupPossible({paths.new_dat, kNewDatRole}, dat_suffix);
    CheckBackupPossible({paths.new_dis, kNewDisRole}, dis_suffix);
    if (options.mode == RunMode::kWrite) {
      KeepBackup({paths.new_dat, kNewDatRole}, dat_suffix);
      KeepBackup({paths.new_dis, kNewDisRole}, dis_suffix);
    }
  }
  // Both files or neither: the .DAT file's previous version waits under a
  // name of its own until the .DIS file is in place too.
  run.dat.writer->Commit();
  try {
    run.dis.writer->Commit();
  } catch (...) {
    PutDatFileBack(*run.dat.writer, paths.new_dat);
    throw;
  }
  run.dat.writer->Confirm();
  run.dis.writer->Confirm();
  return RunOutcome{std::move(run.report),
                    {std::move(run.dat.added), std::move(run.dat.removed),
                     preview.WouldChange(kNewDatRole), kept.Take(kNewDatRole)},
                    {std::move(run.dis.added), std::move(run.dis.removed),
                     preview.WouldChange(kNewDisRole), kept.Take(kNewDisRole)}};
}

}  // namespace

RunOutcome RunGeneration(const RunPaths& paths, const RunOptions& options,
                         FileSystem& file_system, RunMonitor* monitor) {
  try {
    return Run(paths, options, file_system, monitor);
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError();
  }
}

std::string RunGeneration(const RunPaths& paths, FileSystem& file_system, RunMonitor* monitor) {
  return RunGeneration(paths, RunOptions(), file_system, monitor).report;
}

}  // namespace quorvane
