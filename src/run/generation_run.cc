#include "run/generation_run.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "generate/control_point_source.h"
#include "generate/dat_generator.h"
#include "generate/dis_generator.h"
#include "generate/file_roles.h"
#include "generate/path_guard.h"
#include "generate/record_file.h"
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

// Pieces of a block of new records, handed from the thread that makes the
// even ones to the one that writes; a few at a time bound the memory held.
class PieceQueue : public HandOverQueue<std::string> {
 public:
  static constexpr std::size_t kPiecesInFlight = 4;
  PieceQueue() : HandOverQueue<std::string>(kPiecesInFlight) {}
};

using MakeRecords = std::function<void(std::size_t first, std::size_t last, std::string& out)>;

// Makes the even pieces of the records of `points` control points and hands
// them over, until the writer abandons the queue. An error goes over too,
// so that the writer stops with it rather than write less.
void MakeEvenPieces(PieceQueue& pieces, std::size_t points, const MakeRecords& make) {
  try {
    for (std::size_t first = 0; first < points; first += 2 * kPiecePoints) {
      std::string piece;
      make(first, std::min(points, first + kPiecePoints), piece);
      if (!pieces.Push(std::move(piece))) break;
    }
    pieces.Close();
  } catch (...) {
    pieces.Close(std::current_exception());
    throw;
  }
}

// Writes all pieces in order: the even ones as they are handed over, the odd
// ones made here meanwhile.
void WritePiecesInTurn(LineWriter& writer, PieceQueue& even_pieces, std::size_t points,
                       const MakeRecords& make) {
  std::string odd_piece;
  for (std::size_t first = 0, piece = 0; first < points; first += kPiecePoints, ++piece) {
    if (piece % 2 == 0) {
      const std::optional<std::string> handed = even_pieces.Pop();
      // The maker closes only after its last piece, or with its error.
      if (!handed) throw std::logic_error("a piece of new records is missing");
      writer.WriteLines(*handed);
    } else {
      odd_piece.clear();
      make(first, std::min(points, first + kPiecePoints), odd_piece);
      writer.WriteLines(odd_piece);
    }
  }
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
        ReconcileKnownMatches(prepared.gis, *prepared.dis, prepared.dis_matches);
    dis_report = BuildChangeReport(dis_left.gis, dis_left.file, "DIS");
  });
  {
    // A file without records takes no block, and a failed run takes no
    // more: either way the other thread must not wait for room.
    const AtScopeExit abandon([&] {
      cp_pieces.Abandon();
      wp_pieces.Abandon();
    });
    WriteNewDat(paths.existing_dat, paths.new_dat, file_system, [&](LineWriter& writer) {
      WritePiecesInTurn(writer, cp_pieces, points, make_cp);
    });
    cp_pieces.Abandon();
    if (prepared.dis_error) std::rethrow_exception(prepared.dis_error);
    WriteNewDis(paths.existing_dis, paths.new_dis, file_system, [&](LineWriter& writer) {
      WritePiecesInTurn(writer, wp_pieces, points, make_wp);
    });
  }
  reporting.get();
  return dat_report + "\r\n" + dis_report;
}

}  // namespace quorvane
