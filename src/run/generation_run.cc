#include "run/generation_run.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <exception>
#include <new>
#include <string>

#include "generate/control_point_source.h"
#include "generate/dat_generator.h"
#include "generate/dis_generator.h"
#include "generate/file_roles.h"
#include "generate/path_guard.h"
#include "records/change_report.h"
#include "errors/generation_error.h"
#include "records/reconcile.h"
#include "run/monitored_file_system.h"
#include "run/record_pieces.h"
#include "run/run_preparation.h"
#include "run/scoped_thread.h"

namespace quorvane {

namespace {

// Loads the export while a second thread reads the existing files and
// registers and matches the identifiers chunk by chunk as the export loads
// (see Prepare). Throws the export's errors; the files' are kept for their
// turn. The file system is used by the other thread alone meanwhile.
Prepared LoadExportAndPrepare(const RunPaths& paths, FileSystem& file_system,
                              const ReadListener& on_read) {
  ControlPointTableDocument document = NewExportDocument();
  ChunkQueue queue;
  Prepared prepared;
  {
    // However the load ends, the other thread learns that no more will come.
    ScopedThread preparing([&] { Prepare(paths, file_system, queue, prepared); },
                           [&queue] { queue.Close(); });
    LoadControlPointTable(paths.xml_export, document,
                          [&queue](ChunkedRows::Chunk& chunk) { queue.Push(&chunk); }, on_read);
    preparing.Join();
  }
  CheckExportLoaded(paths.xml_export, document);
  prepared.errors.RaiseExportErrors();
  return prepared;
}

// The maker's work: every piece of the new CP records, in order, then the
// .DAT report, then with a .DIS file every piece of the new WP records and the
// .DIS report. Touches no file.
void MakeRecordsAndReports(const Prepared& prepared, PieceQueue& cp_pieces, PieceQueue& wp_pieces,
                           std::string& dat_report, std::string& dis_report) {
  const std::size_t points = prepared.gis.Count();
  MakePieces(cp_pieces, points, [&](std::size_t first, std::size_t last, std::string& out) {
    MakeCPRecords(prepared.gis, prepared.downstream_fields, *prepared.dat, prepared.dat_matches,
                  first, last, out);
  });
  try {
    const Reconciled left =
        ReconcileKnownMatches(prepared.gis, prepared.dat->ids, prepared.dat_matches);
    dat_report = BuildChangeReport(left.gis, left.file, "DAT");
  } catch (...) {
    // The writer waits for the .DIS records next: it stops with this error.
    wp_pieces.Close(std::current_exception());
    throw;
  }
  if (!prepared.dis) return;
  MakePieces(wp_pieces, points, [&](std::size_t first, std::size_t last, std::string& out) {
    MakeWPRecords(prepared.gis, prepared.wp_fields, first, last, out);
  });
  const Reconciled left =
      ReconcileKnownMatches(prepared.gis, prepared.dis->ids, prepared.dis_matches);
  dis_report = BuildChangeReport(left.gis, left.file, "DIS");
}

// Writes the new .DAT file, then the new .DIS file, and returns their
// reports; `dat_written` is set once the first is. A second thread makes the
// new records and the reports (MakeRecordsAndReports); this one only writes
// the pieces, in order, as it copies each file, and checks the .DIS step's
// errors in their turn. Only the maker reads the collections.
std::string WriteNewFiles(const RunPaths& paths, FileSystem& file_system, const Prepared& prepared,
                          bool& dat_written) {
  PieceQueue cp_pieces;
  PieceQueue wp_pieces;
  std::string dat_report;
  std::string dis_report;
  // A writer that stops takes no more pieces: the maker must not wait for room.
  ScopedThread maker(
      [&] { MakeRecordsAndReports(prepared, cp_pieces, wp_pieces, dat_report, dis_report); },
      [&] {
        cp_pieces.Abandon();
        wp_pieces.Abandon();
      });
  WriteNewDat(paths.existing_dat, prepared.dat->stamp, paths.new_dat, file_system,
              [&](LineWriter& writer) { WritePieces(writer, cp_pieces); });
  dat_written = true;
  // Two new paths that looked different may be one file once the first
  // exists (through a bind mount, say).
  GuardNewPath({paths.new_dis, kNewDisRole}, {{paths.new_dat, kNewDatRole}});
  prepared.errors.RaiseDisErrors();
  WriteNewDis(paths.existing_dis, prepared.dis->stamp, paths.new_dis, file_system,
              [&](LineWriter& writer) { WritePieces(writer, wp_pieces); });
  maker.Join();
  // Joined in one buffer, made once: a report may be megabytes.
  std::string report;
  report.reserve(dat_report.size() + 2 + dis_report.size());
  report.append(dat_report).append("\r\n").append(dis_report);
  return report;
}

// The run itself; RunGeneration adds what it did before an error stopped it.
std::string Run(const RunPaths& paths, FileSystem& file_system, const ReadListener& on_read,
                bool& dat_written) {
  const NamedFile xml_export{paths.xml_export, kXmlExportRole};
  const NamedFile existing_dat{paths.existing_dat, kExistingDatRole};
  const NamedFile new_dat{paths.new_dat, kNewDatRole};
  const NamedFile existing_dis{paths.existing_dis, kExistingDisRole};
  const NamedFile new_dis{paths.new_dis, kNewDisRole};
  GuardNewPaths({{new_dat, {xml_export, existing_dat, existing_dis, new_dis}},
                 {new_dis, {xml_export, existing_dat, existing_dis}}});
  // A pipe or device would be used up by the first of its two readings; it
  // is refused before the first new file is written, not at its own step.
  RefuseIfNotRegular(existing_dat);
  RefuseIfNotRegular(existing_dis);
  // No file is written before every check that a run in turn makes first
  // has passed.
  const Prepared prepared = LoadExportAndPrepare(paths, file_system, on_read);
  prepared.errors.RaiseDatErrors();
  return WriteNewFiles(paths, file_system, prepared, dat_written);
}

// The size of `path`, or 0 when it cannot be learnt: only for showing progress.
std::uint64_t SizeForProgress(const std::filesystem::path& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<std::uint64_t>(size);
}

// Runs with `monitor` told of each file read and able to stop the run.
std::string RunMonitored(const RunPaths& paths, FileSystem& file_system, RunMonitor& monitor,
                         bool& dat_written) {
  monitor.SetSizes(SizeForProgress(paths.xml_export),
                   SizeForProgress(paths.existing_dat) + SizeForProgress(paths.existing_dis));
  MonitoredFileSystem monitored(file_system, monitor);
  return Run(
      paths, monitored,
      [&monitor](std::size_t bytes) {
        monitor.ThrowIfCancelled();
        monitor.AddExportRead(bytes);
      },
      dat_written);
}

}  // namespace

std::string RunGeneration(const RunPaths& paths, FileSystem& file_system, RunMonitor* monitor) {
  bool dat_written = false;
  const auto what_was_done = [&] {
    return ErrorDescription("The new .DAT file '").Path(paths.new_dat).Text("' was written.");
  };
  try {
    if (monitor != nullptr) return RunMonitored(paths, file_system, *monitor, dat_written);
    return Run(paths, file_system, nullptr, dat_written);
  } catch (const GenerationError& error) {
    if (!dat_written) throw;
    throw error.WithNote(what_was_done());
  } catch (const std::bad_alloc&) {
    if (!dat_written) throw OutOfMemoryError();
    throw OutOfMemoryError().WithNote(what_was_done());
  }
}

}  // namespace quorvane
