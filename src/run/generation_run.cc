#include "run/generation_run.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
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

namespace quorvane {
namespace {

// Chunks of the export's table, handed from the loading thread to the
// matching thread as each fills.
class ChunkQueue {
 public:
  void Push(ChunkedRows::Chunk& chunk) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      chunks_.push_back(&chunk);
    }
    ready_.notify_one();
  }
  // No more chunks will come: the export has loaded, or the run has stopped.
  void Close() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    ready_.notify_one();
  }
  // The next chunk, or null once the queue is closed and empty.
  ChunkedRows::Chunk* Pop() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return closed_ || !chunks_.empty(); });
    if (chunks_.empty()) return nullptr;
    ChunkedRows::Chunk* chunk = chunks_.front();
    chunks_.pop_front();
    return chunk;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<ChunkedRows::Chunk*> chunks_;
  bool closed_ = false;
};

// Closes the queue when the loading thread leaves, however it leaves, so the
// matching thread always ends.
struct QueueCloser {
  ChunkQueue& queue;
  ~QueueCloser() { queue.Close(); }
};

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

void ReadExistingFiles(const RunPaths& paths, FileSystem& file_system, Prepared& prepared) {
  try {
    prepared.dat = ReadCPRecords(paths.existing_dat, file_system);
  } catch (...) {
    // A run in turn stops at this error and never reads the .DIS file.
    prepared.dat_error = std::current_exception();
    return;
  }
  try {
    prepared.dis = ReadWPRecords(paths.existing_dis, file_system);
  } catch (...) {
    prepared.dis_error = std::current_exception();
  }
}

// Registers and matches the identifiers of each chunk as it arrives. After
// a duplicate, later chunks are only drained.
void MatchChunks(ChunkQueue& queue, Prepared& prepared) {
  // The export and the files describe the same watershed, so the files'
  // sizes are a fair guess at the export's, saving growth of the tables.
  const std::size_t expected = std::max(prepared.dat ? prepared.dat->ids.Count() : 0,
                                        prepared.dis ? prepared.dis->Count() : 0);
  prepared.gis.Reserve(expected);
  prepared.dat_matches.reserve(prepared.dat ? expected : 0);
  prepared.dis_matches.reserve(prepared.dis ? expected : 0);
  std::string ids;
  std::vector<std::size_t> ends;
  std::vector<std::string_view> views;
  while (ChunkedRows::Chunk* chunk = queue.Pop()) {
    if (prepared.gis_error) continue;
    try {
      const std::size_t rows = chunk->size();
      ids.clear();
      ends.clear();
      for (std::size_t row = 0; row < rows; ++row) {
        AppendNormalizedField(ids, chunk->Value(row, kControlPointIdAttribute), kIdentifierPattern,
                              kIdentifierWidth);
        ends.push_back(ids.size());
      }
      views.clear();
      for (std::size_t row = 0; row < rows; ++row) {
        const std::size_t begin = row == 0 ? 0 : ends[row - 1];
        views.emplace_back(ids.data() + begin, ends[row] - begin);
      }
      if (const std::size_t duplicate = prepared.gis.AddAll(views); duplicate != rows) {
        throw GenerationError(kErrorDuplicateGisForDat,
                              "Duplicate Entry for CP ID found in GIS records: " +
                                  std::string(views[duplicate]));
      }
      if (prepared.dat) {
        const std::size_t done = prepared.dat_matches.size();
        prepared.dat_matches.resize(done + rows);
        prepared.dat->ids.FindExactAll(views, prepared.dat_matches.data() + done);
      }
      if (prepared.dis) {
        const std::size_t done = prepared.dis_matches.size();
        prepared.dis_matches.resize(done + rows);
        prepared.dis->FindExactAll(views, prepared.dis_matches.data() + done);
      }
      for (std::size_t row = 0; prepared.dat && row < rows; ++row) {
        prepared.downstream_fields.BeginRow();
        AppendDownstreamField(prepared.downstream_fields.ValueText(),
                              chunk->Value(row, kNextDownAttribute));
        prepared.downstream_fields.EndValue();
      }
      for (std::size_t row = 0; prepared.dis && row < rows; ++row) {
        prepared.wp_fields.BeginRow();
        AppendWPFields(prepared.wp_fields.ValueText(), chunk->Value(row, kDrainageAreaAttribute),
                       chunk->Value(row, kCurveNumberAttribute),
                       chunk->Value(row, kMeanPrecipAttribute), chunk->Value(row, kMultiplierAttribute));
        prepared.wp_fields.EndValue();
      }
      chunk->Release();
    } catch (...) {
      prepared.gis_error = std::current_exception();
    }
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
    ReadExistingFiles(paths, file_system, prepared);
    MatchChunks(queue, prepared);
  });
  {
    const QueueCloser closer{queue};
    LoadControlPointTable(paths.xml_export, document,
                          [&queue](ChunkedRows::Chunk& chunk) { queue.Push(chunk); });
  }
  preparing.get();
  CheckExportLoaded(paths.xml_export, document);
  if (prepared.gis_error) std::rethrow_exception(prepared.gis_error);
  if (prepared.dat_error) std::rethrow_exception(prepared.dat_error);

  // While this thread writes the new .DAT file, the other makes both reports
  // and the new WP records, none of which touches a file or looks anything
  // up, so the collections are only read by both threads.
  std::string dat_report;
  std::string dis_report;
  std::vector<std::string> wp_block;
  std::future<void> reporting = std::async(std::launch::async, [&] {
    const Reconciled dat_left =
        ReconcileKnownMatches(prepared.gis, prepared.dat->ids, prepared.dat_matches);
    dat_report = BuildChangeReport(dat_left.gis, dat_left.file, "DAT");
    if (!prepared.dis) return;
    wp_block = WPBlock(prepared.gis, prepared.wp_fields);
    const Reconciled dis_left =
        ReconcileKnownMatches(prepared.gis, *prepared.dis, prepared.dis_matches);
    dis_report = BuildChangeReport(dis_left.gis, dis_left.file, "DIS");
  });
  WriteNewDat(prepared.gis, prepared.downstream_fields, *prepared.dat, prepared.dat_matches,
              paths.existing_dat, paths.new_dat, file_system);
  reporting.get();
  prepared.dat.reset();

  if (prepared.dis_error) std::rethrow_exception(prepared.dis_error);
  WriteNewDis(wp_block, paths.existing_dis, paths.new_dis, file_system);
  return dat_report + "\r\n" + dis_report;
}

}  // namespace quorvane
