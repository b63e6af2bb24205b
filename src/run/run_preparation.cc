#include "run/run_preparation.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "generate/control_point_source.h"
#include "generate/dis_generator.h"
#include "generate/field_fit.h"
#include "generate/identifier_batch.h"
#include "errors/generation_error.h"
#include "records/number_format.h"
#include "run/scoped_thread.h"

namespace quorvane {
namespace {

void ReadExistingFiles(const RunPaths& paths, FileSystem& file_system,
                       const std::function<void()>& poll, Prepared& prepared) {
  // The export and the files describe the same watershed, so the .DAT
  // file's size is a fair guess at the export's, saving growth of its table.
  const auto expect_points = [&](std::size_t count) { prepared.gis.Expect(count); };
  try {
    prepared.dat = ReadCPRecords(paths.existing_dat, file_system, poll, expect_points);
  } catch (...) {
    // A run in turn stops at this error and never reads the .DIS file.
    prepared.errors.KeepDatError();
    return;
  }
  try {
    prepared.dis = ReadWPRecords(paths.existing_dis, file_system, poll);
  } catch (...) {
    prepared.errors.KeepDisError();
  }
}

// Registers the identifiers of a chunk of the export and makes its new
// fields, then frees it. After a duplicate, chunks are only freed.
void RegisterChunk(ChunkedRows::Chunk& chunk, Prepared& prepared) {
  if (prepared.errors.HasExportError()) return chunk.Release();
  try {
    const std::size_t rows = chunk.size();
    IdentifierBatch ids(prepared.gis, DuplicateOf::kExportForDat);
    for (std::size_t row = 0; row < rows; ++row) ids.Add(chunk.Value(row, kControlPointIdAttribute));
    ids.Flush();
    for (std::size_t row = 0; row < rows; ++row) {
      AddDownstreamRow(prepared.downstream_fields, prepared.downstream_misfits,
                       chunk.Value(row, kNextDownAttribute));
      AddWPRow(prepared.wp_fields, prepared.wp_misfits, chunk.Value(row, kDrainageAreaAttribute),
               chunk.Value(row, kCurveNumberAttribute), chunk.Value(row, kMeanPrecipAttribute),
               chunk.Value(row, kMultiplierAttribute));
    }
  } catch (...) {
    prepared.errors.KeepExportError();
  }
  chunk.Release();
}

// Sets matches[point], for control points first to last - 1, to the exact
// match of their identifiers in `file`, a batch at a time.
void MatchIn(const KeyedCollection& gis, const KeyedCollection& file, std::size_t first,
             std::size_t last, MatchList& matches) {
  constexpr std::size_t kBatch = ChunkedRows::kChunkRows;
  std::vector<std::string_view> views;
  for (std::size_t done = first; done < last; done += views.size()) {
    views.clear();
    for (std::size_t point = done; point < std::min(last, done + kBatch); ++point) {
      views.push_back(gis.Item(PositionOfPoint(point)));
    }
    file.FindExactAll(views, matches.data() + done);
  }
}

// Finds, for the identifiers registered since the last call, their exact
// matches in the existing files that were read.
void MatchRegistered(Prepared& prepared) {
  if (prepared.errors.HasExportError()) return;
  const std::size_t first = prepared.dat_matches.size();
  const std::size_t last = prepared.gis.Count();
  prepared.dat_matches.resize(last);
  prepared.dis_matches.resize(last);
  const auto match_dat = [&] {
    if (prepared.dat) MatchIn(prepared.gis, prepared.dat->ids, first, last, prepared.dat_matches);
  };
  const auto match_dis = [&] {
    if (prepared.dis) MatchIn(prepared.gis, prepared.dis->ids, first, last, prepared.dis_matches);
  };
  // The identifiers registered while the files were read are many, and the
  // loading thread has mostly finished by then and waits: the .DIS file's
  // are matched on a thread of their own meanwhile. Both only read the
  // collections, and each writes its own list.
  constexpr std::size_t kBacklog = 4 * ChunkedRows::kChunkRows;
  if (last - first < kBacklog || !prepared.dat || !prepared.dis) {
    match_dat();
    match_dis();
    return;
  }
  ScopedThread dis_matching(match_dis, [] {});
  match_dat();
  dis_matching.Join();
}

// Keeps, as the error of each file's step, the first new field too wide for
// its columns, which a run in turn finds before it writes that file.
void CheckNewFields(Prepared& prepared) {
  if (prepared.errors.HasExportError()) return;
  // Both files' records share the identifiers: they are checked once.
  const std::size_t first_identifier_misfit = FirstIdentifierMisfit(prepared.gis);
  if (prepared.dat) {
    try {
      if (auto misfit = FirstCPMisfit(prepared.gis, first_identifier_misfit,
                                      prepared.downstream_misfits, *prepared.dat,
                                      prepared.dat_matches)) {
        throw *misfit;
      }
    } catch (...) {
      prepared.errors.KeepDatError();
    }
  }
  if (prepared.dis) {
    try {
      if (auto misfit = FirstWPMisfit(prepared.gis, first_identifier_misfit, prepared.wp_misfits)) throw *misfit;
    } catch (...) {
      prepared.errors.KeepDisError();
    }
  }
}

}  // namespace

void Prepare(const RunPaths& paths, FileSystem& file_system, ChunkQueue& queue,
             Prepared& prepared) noexcept {
  try {
    auto register_waiting = [&] {
      while (const std::optional<ChunkedRows::Chunk*> chunk = queue.TryPop()) {
        RegisterChunk(**chunk, prepared);
      }
    };
    ReadExistingFiles(paths, file_system, register_waiting, prepared);
    // The files' counts are a fair guess at the export's (see above).
    const std::size_t expected = std::max(prepared.dat ? prepared.dat->ids.Count() : 0,
                                          prepared.dis ? prepared.dis->ids.Count() : 0);
    prepared.gis.Reserve(expected);
    prepared.dat_matches.reserve(expected);
    prepared.dis_matches.reserve(expected);
    MatchRegistered(prepared);
    while (const std::optional<ChunkedRows::Chunk*> chunk = queue.Pop()) {
      RegisterChunk(**chunk, prepared);
      MatchRegistered(prepared);
    }
    // Every look-up is done: the rest of the run only lists the collections.
    prepared.gis.Trim(true);
    if (prepared.dat) prepared.dat->ids.Trim(true);
    if (prepared.dis) prepared.dis->ids.Trim(true);
    CheckNewFields(prepared);
  } catch (...) {
    // Out of memory, say: the run stops with it where the identifiers are
    // checked. Chunks not taken are freed with the table.
    prepared.errors.KeepExportError();
  }
}

}  // namespace quorvane
