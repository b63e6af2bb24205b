#ifndef QUORVANE_RUN_RUN_PREPARATION_H_
#define QUORVANE_RUN_RUN_PREPARATION_H_

#include <optional>
#include <vector>

#include "generate/dat_generator.h"
#include "generate/dis_generator.h"
#include "io/file_system.h"
#include "records/chunked_rows.h"
#include "records/keyed_collection.h"
#include "records/number_format.h"
#include "records/record_position.h"
#include "run/deferred_errors.h"
#include "run/generation_run.h"
#include "run/hand_over_queue.h"

namespace quorvane {

// Chunks of the export's table, handed from the loading thread to the
// preparing thread as each fills.
using ChunkQueue = HandOverQueue<ChunkedRows::Chunk*>;

// What the second thread of a run prepares while the export loads: the
// records of both existing files, the export's registered identifiers, the
// exact match of each identifier in each file, and the new fields, made as
// each chunk of the export arrives so that the export's values need not be
// kept. The new fields are checked against their columns too. Each error is
// kept in `errors` to be raised in its turn; an existing file is there when
// its step has no error.
struct Prepared {
  std::optional<ExistingCPRecords> dat;
  std::optional<ExistingWPRecords> dis;
  KeyedCollection gis;
  MatchList dat_matches;
  MatchList dis_matches;
  // Of every control point: large chunks with room from the start, backed
  // by huge pages, spare their page faults.
  ChunkedRows downstream_fields{1, ChunkedRows::kLargeChunkRowsLog2, kFieldWidth};
  ChunkedRows wp_fields{1, ChunkedRows::kLargeChunkRowsLog2, 4 * kFieldWidth};
  MisfitList downstream_misfits;
  MisfitList wp_misfits;
  DeferredErrors errors;
};

// The second thread's work, until `queue` is closed and drained. Reads the
// existing files of `paths` through `file_system`, which no other thread may
// use meanwhile, taking the chunks of the export between lines so that few
// wait in memory; matches identifiers once both files are read. Frees every
// chunk it takes. Never throws: errors are kept in `prepared`.
void Prepare(const RunPaths& paths, FileSystem& file_system, ChunkQueue& queue,
             Prepared& prepared) noexcept;

}  // namespace quorvane

#endif  // QUORVANE_RUN_RUN_PREPARATION_H_
