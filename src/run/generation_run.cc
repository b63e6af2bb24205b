#include "run/generation_run.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <optional>
#include <utility>
#include <vector>

#include "generate/control_point_source.h"
#include "generate/dat_generator.h"
#include "generate/dis_generator.h"
#include "generate/file_roles.h"
#include "generate/path_guard.h"
#include "records/change_report.h"
#include "records/generation_error.h"
#include "records/number_format.h"
#include "run/hand_over_queue.h"

namespace quorvane {
namespace {

// Chunks of the export's table, handed from the loading thread to the
// matching thread as each fills.
using ChunkQueue = HandOverQueue<ChunkedRows::Chunk*>;

// What the second thread prepares while the export loads: the records of
// both existing files, the export's registered identifiers, the exact match
// of each identifier in each file, and the new records, made as each chunk
// of the export arrives so that the export's values need not be kept. Each
// error is kept to be raised where a run that did these steps in turn would
// meet it.
struct Prepared {
  std::optional<ExistingCPRecords> dat;
  std::optional<KeyedCollection> dis;
  std::exception_ptr dat_error;
  std::exception_ptr dis_error;
  KeyedCollection gis;
  std::exception_ptr gis_error;
  std::vector<std::uint32_t> dat_matches;
  std::vector<std::uint32_t> dis_matches;
  ChunkedRows downstream_fields{1};
  ChunkedRows wp_fields{1};
};

void ReadExistingFiles(const RunPaths& paths, FileSystem& file_system,
                       const std::function<void()>& poll, Prepared& prepared) {
  try {
    prepared.dat = ReadCPRecords(paths.existing_dat, file_system, poll);
  } catch (...) {
    // A run in turn stops at this error and never reads the .DIS file.
    prepared.dat_error = std::current_exception();
    return;
  }
  try {
    prepared.dis = ReadWPRecords(paths.existing_dis, file_system, poll);
  } catch (...) {
    prepared.dis_error = std::current_exception();
  }
}

// Registers the identifiers of a chunk of the export and makes its new
// fields, then frees it. After a duplicate, chunks are only freed.
void AbsorbChunk(ChunkedRows::Chunk& chunk, Prepared& prepared) {
  if (prepared.gis_error) return chunk.Release();
  try {
    const std::size_t rows = chunk.size();
    std::string ids;
    std::vector<std::size_t> ends;
    for (std::size_t row = 0; row < rows; ++row) {
      AppendNormalizedField(ids, chunk.Value(row, kControlPointIdAttribute), kIdentifierPattern,
                            kIdentifierWidth);
      ends.push_back(ids.size());
    }
    std::vector<std::string_view> views;
    for (std::size_t row = 0; row < rows; ++row) {
      const std::size_t begin = row == 0 ? 0 : ends[row - 1];
      views.emplace_back(ids.data() + begin, ends[row] - begin);
    }
    if (const std::size_t duplicate = prepared.gis.AddAll(views); duplicate != rows) {
      throw GenerationError(kErrorDuplicateGisForDat,
                            "Duplicate Entry for CP ID found in GIS records: " +
                                std::string(views[duplicate]));
    }
    for (std::size_t row = 0; row < rows; ++row) {
      prepared.downstream_fields.BeginRow();
      AppendDownstreamField(prepared.downstream_fields.ValueText(),
                            chunk.Value(row, kNextDownAttribute));
      prepared.downstream_fields.EndValue();
      prepared.wp_fields.BeginRow();
      AppendWPFields(prepared.wp_fields.ValueText(), chunk.Value(row, kDrainageAreaAttribute),
                     chunk.Value(row, kCurveNumberAttribute), chunk.Value(row, kMeanPrecipAttribute),
                     chunk.Value(row, kMultiplierAttribute));
      prepared.wp_fields.EndValue();
    }
  } catch (...) {
    prepared.gis_error = std::current_exception();
  }
  chunk.Release();
}

// Finds, for the identifiers registered since the last call, their exact
// matches in the existing files that were read.
void MatchRegistered(Prepared& prepared) {
  if (prepared.gis_error) return;
  constexpr std::size_t kBatch = ChunkedRows::kChunkRows;
  std::vector<std::string_view> views;
  for (std::size_t done = prepared.dat_matches.size(); done < prepared.gis.Count();) {
    const std::size_t count = std::min(kBatch, prepared.gis.Count() - done);
    views.clear();
    for (std::size_t p = done + 1; p <= done + count; ++p) views.push_back(prepared.gis.Item(p));
    prepared.dat_matches.resize(done + count);
    prepared.dis_matches.resize(done + count);
    if (prepared.dat) prepared.dat->ids.FindExactAll(views, prepared.dat_matches.data() + done);
    if (prepared.dis) prepared.dis->FindExactAll(views, prepared.dis_matches.data() + done);
    done += count;
  }
}

// The second thread's work. Chunks of the export are absorbed as they come,
// also between lines of the existing files, so that few wait in memory;
// identifiers are matched once both files are read.
void Prepare(const RunPaths& paths, FileSystem& file_system, ChunkQueue& queue,
             Prepared& prepared) {
  auto absorb_waiting = [&] {
    while (const std::optional<ChunkedRows::Chunk*> chunk = queue.TryPop()) {
      AbsorbChunk(**chunk, prepared);
    }
  };
  ReadExistingFiles(paths, file_system, absorb_waiting, prepared);
  // The export and the files describe the same watershed, so the files'
  // sizes are a fair guess at the export's, saving growth of the tables.
  const std::size_t expected = std::max(prepared.dat ? prepared.dat->ids.Count() : 0,
                                        prepared.dis ? prepared.dis->Count() : 0);
  prepared.gis.Reserve(expected);
  prepared.dat_matches.reserve(expected);
  prepared.dis_matches.reserve(expected);
  MatchRegistered(prepared);
  while (const std::optional<ChunkedRows::Chunk*> chunk = queue.Pop()) {
    AbsorbChunk(**chunk, prepared);
    MatchRegistered(prepared);
  }
  // Every look-up is done: the rest of the run only lists the collections.
  prepared.gis.Trim(true);
  if (prepared.dat) prepared.dat->ids.Trim(true);
  if (prepared.dis) prepared.dis->Trim(true);
}

}  // namespace

std::string RunGeneration(const RunPaths& paths, FileSystem& file_system) {
  const NamedFile xml_export{paths.xml_export, kXmlExportRole};
  const NamedFile existing_dat{paths.existing_dat, kExistingDatRole};
  const NamedFile existing_dis{paths.existing_dis, kExistingDisRole};
  const NamedFile new_dis{paths.new_dis, kNewDisRole};
  GuardNewPath({paths.new_dat, kNewDatRole}, {xml_export, existing_dat, existing_dis, new_dis});
  GuardNewPath(new_dis, {xml_export, existing_dat, existing_dis});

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
  std::future<void> preparing = std::async(std::launch::async, [&] {
    Prepare(paths, file_system, queue, prepared);
  });
  {
    // However the load ends, the matching thread learns that no more will come.
    const AtScopeExit close([&queue] { queue.Close(); });
    LoadControlPointTable(paths.xml_export, document,
                          [&queue](ChunkedRows::Chunk& chunk) { queue.Push(&chunk); });
  }
  preparing.get();
  CheckExportLoaded(paths.xml_export, document);
  if (prepared.gis_error) std::rethrow_exception(prepared.gis_error);
  if (prepared.dat_error) std::rethrow_exception(prepared.dat_error);

  // While this thread copies the .DAT file, the other makes its new records
  // and hands them over a few at a time, then makes both reports and the new
  // WP records. None of that touches a file or looks anything up, so the
  // collections are only read by both threads.
  std::string dat_report;
  std::string dis_report;
  std::vector<std::string> wp_block;
  constexpr std::size_t kPiecesInFlight = 8;
  HandOverQueue<std::string> cp_block(kPiecesInFlight);
  std::future<void> reporting = std::async(std::launch::async, [&] {
    try {
      MakeCPBlock(prepared.gis, prepared.downstream_fields, *prepared.dat, prepared.dat_matches,
                  [&cp_block](std::string&& piece) { return cp_block.Push(std::move(piece)); });
      cp_block.Close();
    } catch (...) {
      // The writing thread stops with the error rather than write less.
      cp_block.Close(std::current_exception());
      throw;
    }
    const Reconciled dat_left =
        ReconcileKnownMatches(prepared.gis, prepared.dat->ids, prepared.dat_matches);
    dat_report = BuildChangeReport(dat_left.gis, dat_left.file, "DAT");
    if (!prepared.dis) return;
    wp_block = WPBlock(prepared.gis, prepared.wp_fields);
    const Reconciled dis_left =
        ReconcileKnownMatches(prepared.gis, *prepared.dis, prepared.dis_matches);
    dis_report = BuildChangeReport(dis_left.gis, dis_left.file, "DIS");
  });
  {
    // A file without CP records takes no block, and a failed write stops
    // taking it: either way the other thread must not wait for room.
    const AtScopeExit abandon([&cp_block] { cp_block.Abandon(); });
    WriteNewDat(paths.existing_dat, paths.new_dat, file_system, [&cp_block](LineWriter& writer) {
      while (const std::optional<std::string> piece = cp_block.Pop()) writer.WriteLines(*piece);
    });
  }
  reporting.get();
  prepared.dat.reset();

  if (prepared.dis_error) std::rethrow_exception(prepared.dis_error);
  WriteNewDis(wp_block, paths.existing_dis, paths.new_dis, file_system);
  return dat_report + "\r\n" + dis_report;
}

}  // namespace quorvane
