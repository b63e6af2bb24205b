#include "run/generation_run.h"

#include <cstddef>
#include <exception>
#include <future>
#include <new>
#include <string>

#include "generate/control_point_source.h"
#include "generate/dat_generator.h"
#include "generate/dis_generator.h"
#include "generate/file_roles.h"
#include "generate/path_guard.h"
#include "records/change_report.h"
#include "records/generation_error.h"
#include "records/keyed_collection.h"
#include "records/reconcile.h"
#include "run/hand_over_queue.h"
#include "run/record_pieces.h"
#include "run/run_preparation.h"

namespace quorvane {

namespace {

// The run itself; RunGeneration adds what it did before an error stopped it.
std::string Run(const RunPaths& paths, FileSystem& file_system, bool& dat_written) {
  const NamedFile xml_export{paths.xml_export, kXmlExportRole};
  const NamedFile existing_dat{paths.existing_dat, kExistingDatRole};
  const NamedFile new_dat{paths.new_dat, kNewDatRole};
  const NamedFile existing_dis{paths.existing_dis, kExistingDisRole};
  const NamedFile new_dis{paths.new_dis, kNewDisRole};
  GuardNewPath(new_dat, {xml_export, existing_dat, existing_dis, new_dis});
  GuardNewPath(new_dis, {xml_export, existing_dat, existing_dis});
  // A pipe or device would be used up by the first of its two readings; it
  // is refused before the first new file is written, not at its own step.
  RefuseIfNotRegular(existing_dat);
  RefuseIfNotRegular(existing_dis);

  // The steps of the two generators that only read are done on a second
  // thread while this one loads the export: the existing files are read, and
  // the identifiers registered and matched chunk by chunk as the export
  // loads. Errors are then raised in the order the generators meet them in
  // turn, and no file is written before every check that comes first has
  // passed. The file system is used by one thread at a time: this one waits
  // for the other before touching a file through it.
  ControlPointTableDocument document = NewExportDocument();
  ChunkQueue queue;
  Prepared prepared;
  std::future<void> preparing =
      std::async(std::launch::async, [&] { Prepare(paths, file_system, queue, prepared); });
  {
    // However the load ends, the other thread learns that no more will come.
    const AtScopeExit close([&queue] { queue.Close(); });
    LoadControlPointTable(paths.xml_export, document,
                          [&queue](ChunkedRows::Chunk& chunk) { queue.Push(&chunk); });
  }
  preparing.get();
  CheckExportLoaded(paths.xml_export, document);
  if (prepared.gis_error) std::rethrow_exception(prepared.gis_error);
  if (prepared.dat_error) std::rethrow_exception(prepared.dat_error);
  if (auto misfit = FirstCPMisfit(prepared.gis, prepared.downstream_misfits, *prepared.dat,
                                  prepared.dat_matches)) {
    throw *misfit;
  }

  // The new records are made a piece at a time by both threads: the other
  // makes the even pieces and hands them over, this one makes the odd ones
  // and writes them all in order as it copies each file. The other thread
  // also makes both reports. None of that touches a file or looks anything
  // up, so the collections are only read by both threads.
  const std::size_t points = prepared.gis.Count();
  const auto make_cp = [&](std::size_t first, std::size_t last, std::string& out) {
    MakeCPRecords(prepared.gis, prepared.downstream_fields, *prepared.dat, prepared.dat_matches,
                  first, last, out);
  };
  const auto make_wp = [&](std::size_t first, std::size_t last, std::string& out) {
    MakeWPRecords(prepared.gis, prepared.wp_fields, first, last, out);
  };
  std::string dat_report;
  std::string dis_report;
  PieceQueue cp_pieces;
  PieceQueue wp_pieces;
  std::future<void> reporting = std::async(std::launch::async, [&] {
    MakeEvenPieces(cp_pieces, points, make_cp);
    const Reconciled dat_left =
        ReconcileKnownMatches(prepared.gis, prepared.dat->ids, prepared.dat_matches);
    dat_report = BuildChangeReport(dat_left.gis, dat_left.file, "DAT");
    if (!prepared.dis) return;
    MakeEvenPieces(wp_pieces, points, make_wp);
    const Reconciled dis_left =
        ReconcileKnownMatches(prepared.gis, prepared.dis->ids, prepared.dis_matches);
    dis_report = BuildChangeReport(dis_left.gis, dis_left.file, "DIS");
  });
  {
    // A failed run takes no more pieces: the other thread must not wait for
    // room.
    const AtScopeExit abandon([&] {
      cp_pieces.Abandon();
      wp_pieces.Abandon();
    });
    WriteNewDat(paths.existing_dat, prepared.dat->stamp, paths.new_dat, file_system,
                [&](LineWriter& writer) { WritePiecesInTurn(writer, cp_pieces, points, make_cp); });
    dat_written = true;
    cp_pieces.Abandon();
    // Two new paths that looked different may be one file once the first
    // exists (through a bind mount, say).
    GuardNewPath(new_dis, {new_dat});
    if (prepared.dis_error) std::rethrow_exception(prepared.dis_error);
    if (auto misfit = FirstWPMisfit(prepared.gis, prepared.wp_misfits)) throw *misfit;
    WriteNewDis(paths.existing_dis, prepared.dis->stamp, paths.new_dis, file_system,
                [&](LineWriter& writer) { WritePiecesInTurn(writer, wp_pieces, points, make_wp); });
  }
  reporting.get();
  return dat_report + "\r\n" + dis_report;
}

}  // namespace

std::string RunGeneration(const RunPaths& paths, FileSystem& file_system) {
  bool dat_written = false;
  const auto what_was_done = [&] {
    return ErrorDescription("The new .DAT file '").Path(paths.new_dat).Text("' was written.");
  };
  try {
    return Run(paths, file_system, dat_written);
  } catch (const GenerationError& error) {
    if (!dat_written) throw;
    throw error.WithNote(what_was_done());
  } catch (const std::bad_alloc&) {
    if (!dat_written) throw OutOfMemoryError();
    throw OutOfMemoryError().WithNote(what_was_done());
  }
}

}  // namespace quorvane
