/*
 * Builds a new .DAT file by replacing the CP records of an existing one with one record per
 * control point of the export. The existing records are read into rows of joined carried fields,
 * the export's downstream values into rows of their own, and exact identifier matches tie the two
 * together. Each value is normalized as it is stored, and those too wide are noted by row or point
 * instead of thrown at once. The leftmost misfit of the earliest new record can then be reported
 * before the new file is opened. Identifiers left unmatched on either side make up the change
 * report.
 */
#include "generate/dat_generator.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "generate/control_point_source.h"
#include "generate/file_roles.h"
#include "generate/identifier_batch.h"
#include "generate/path_guard.h"
#include "generate/record_file.h"
#include "records/change_report.h"
#include "records/columns.h"
#include "errors/generation_error.h"
#include "records/keyed_collection.h"
#include "records/number_format.h"
#include "records/prefetch.h"
#include "records/reconcile.h"

namespace quorvane {
namespace {

constexpr std::string_view kRecordType = "CP";
// A CP record's line: 80 columns and CR LF.
constexpr std::size_t kRecordBytes = 82;

// `start` counts columns from 1, as Mid does: 17 is the first column after the record type (1-2),
// the identifier (3-8) and the downstream field (9-16).
struct CarriedColumn {
  std::size_t start;
  std::string_view pattern;
};

// Fields 4 to 11 of a CP record, eight columns each from column 17.
constexpr std::array<CarriedColumn, 8> kCarriedColumns = {{
    {17, kUpToHundredthsPattern},
    {25, kUpToTenThousandthsPattern},
    {33, kNoPattern},
    {41, kWholePattern},
    {49, kWholePattern},
    {57, kHundredthsPattern},
    {65, kHundredthsPattern},
    {73, kNoPattern},
}};

}  // namespace

// The identifier gets the same normalization as those of the export, so the two can be compared as
// text.
CPRecord ParseCPRecord(std::string_view line) {
  CPRecord record;
  record.id = NormalizeField(Mid(line, 3, 6), kIdentifierPattern, kIdentifierWidth);
  for (std::size_t i = 0; i < kCarriedColumns.size(); ++i) {
    record.carried_fields[i] =
        NormalizeField(Mid(line, kCarriedColumns[i].start, kFieldWidth), kCarriedColumns[i].pattern,
                       kFieldWidth);
  }
  return record;
}

std::string DownstreamField(std::string_view next_down) {
  std::string field;
  AppendDownstreamField(field, next_down);
  return field;
}

// Normalizes at the end of `out` with width 0, so the result has no padding and can be compared
// with "-1". "-1.4" becomes "-1" and "0.4" becomes empty, so both end as the outlet; "12.5"
// becomes "13" and gets six spaces in front. Text before `start` is left as it was.
void AppendDownstreamField(std::string& out, std::string_view next_down) {
  const std::size_t start = out.size();
  AppendNormalizedField(out, next_down, kWholePattern, 0);
  const std::string_view whole(out.data() + start, out.size() - start);
  const bool blank = whole.find_first_not_of(' ') == std::string_view::npos;
  if (blank || whole == "-1") {
    out.resize(start);
    out += "     OUT";
  } else if (whole.size() < kFieldWidth) {
    // Reached only for a value shorter than the field, so the unsigned subtraction cannot wrap. A
    // longer value stays whole for CheckFits to find.
    out.insert(start, kFieldWidth - whole.size(), ' ');
  }
}

void AppendCarriedFields(std::string& out, std::string_view line) {
  for (const CarriedColumn& column : kCarriedColumns) {
    AppendNormalizedField(out, Mid(line, column.start, kFieldWidth), column.pattern, kFieldWidth);
  }
}

namespace {

// The names of fields 4 to 11 in messages.
constexpr std::array<std::string_view, 8> kCarriedFieldNames = {
    "field 4", "field 5", "field 6", "field 7", "field 8", "field 9", "field 10", "field 11"};

// Notes the leftmost carried field of `line` that is too wide, if any.
void CheckCarriedFields(MisfitList& misfits, std::size_t record, std::string_view line) {
  // Normalizes the fields again one at a time, because the joined row no longer shows where a wide
  // field ends. It stops at the first misfit, so a record has at most one entry and that entry is
  // its leftmost.
  std::string field;
  for (std::size_t i = 0; i < kCarriedColumns.size(); ++i) {
    field.clear();
    AppendNormalizedField(field, Mid(line, kCarriedColumns[i].start, kFieldWidth),
                          kCarriedColumns[i].pattern, kFieldWidth);
    if (!CheckFits(misfits, record, kCarriedFieldNames[i], field, kFieldWidth)) return;
  }
}

}  // namespace

// Goes through the file once, adding an identifier and a row of carried fields for each CP record.
// Misfits are only noted here, since a wide record that no control point takes over is no error. A
// file without CP records throws after the whole file has been read.
ExistingCPRecords ReadCPRecords(const std::filesystem::path& inDatPath, FileSystem& file_system,
                                const std::function<void()>& poll,
                                const std::function<void(std::size_t)>& on_expected) {
  const NamedFile input{inDatPath, kExistingDatRole};
  ExistingCPRecords existing;
  IdentifierBatch ids(existing.ids, DuplicateOf::kDatFile);
  const auto on_record = [&](std::string_view line) {
    ids.Add(Mid(line, 3, 6));
    // Taken before BeginRow, so it is the number of the row about to be added; identifiers and
    // rows grow together, which lets a match's Row() find the fields.
    const std::size_t row = existing.carried_fields.size();
    existing.carried_fields.BeginRow();
    std::string& text = existing.carried_fields.ValueText();
    const std::size_t start = text.size();
    AppendCarriedFields(text, line);
    // Each field is at least as wide as its columns, so only a longer row
    // can hold one that is wider.
    if (text.size() - start != kCarriedColumns.size() * kFieldWidth) {
      CheckCarriedFields(existing.misfits, row, line);
    }
    existing.carried_fields.EndValue();
  };
  const auto on_size = [&](std::uint64_t bytes) {
    const std::size_t expected = RecordsIn(bytes, kRecordBytes);
    existing.ids.Expect(expected);
    // An empty std::function throws when called, and nullptr is the default here.
    if (on_expected) on_expected(expected);
  };
  existing.stamp = ids.ReadAll(
      [&] { return ForEachRecord(file_system, input, kRecordType, on_record, poll, on_size); });
  if (existing.ids.Count() == 0) throw NoRecordsError(kRecordType, "DAT", inDatPath);
  existing.ids.Trim(false);
  return existing;
}

// Must be called in point order: the row number serves as the point, and FirstCPMisfit takes the
// front of `misfits` as the earliest. `start` is needed because the text may already hold earlier
// rows.
void AddDownstreamRow(ChunkedRows& fields, MisfitList& misfits, std::string_view next_down) {
  const std::size_t point = fields.size();
  fields.BeginRow();
  std::string& text = fields.ValueText();
  const std::size_t start = text.size();
  AppendDownstreamField(text, next_down);
  CheckFits(misfits, point, "downstream control point",
            std::string_view(text).substr(start), kFieldWidth);
  fields.EndValue();
}

DownstreamFieldRows DownstreamFields(const ControlPointTable& control_points) {
  DownstreamFieldRows fields;
  for (std::size_t point = 0; point < control_points.size(); ++point) {
    AddDownstreamRow(fields.rows, fields.misfits, control_points.Value(point, kNextDownAttribute));
  }
  return fields;
}

// Keeps in `first` the earliest point known to have a misfit, with gis.Count() standing for none.
// It starts from the identifiers, is lowered by the downstream fields and last by the carried
// ones. With a wide downstream field at point 5, a wide carried field at point 3 wins, but one at
// point 5 does not.
std::optional<GenerationError> FirstCPMisfit(const KeyedCollection& gis,
                                             std::size_t first_identifier_misfit,
                                             const MisfitList& downstream_misfits,
                                             const ExistingCPRecords& existing,
                                             const MatchList& match_in_file) {
  // The export's fields come before the carried ones within a record.
  std::size_t first = first_identifier_misfit;
  if (!downstream_misfits.empty()) first = std::min(first, downstream_misfits.front().first);
  const Misfit* carried_misfit = nullptr;
  if (!existing.misfits.empty()) {
    // Walks points, not file records, because the error must follow the order of the new block.
    // Stopping short of `first` gives the export's fields precedence within the same record.
    for (std::size_t point = 0; point < first; ++point) {
      if (match_in_file[point].IsNone()) continue;
      carried_misfit = FindMisfit(existing.misfits, match_in_file[point].Row());
      if (carried_misfit != nullptr) {
        first = point;
        break;
      }
    }
  }
  if (first == gis.Count()) return std::nullopt;
  const std::string_view id = gis.Item(PositionOfPoint(first));
  if (carried_misfit != nullptr) return MisfitError(kRecordType, id, *carried_misfit);
  // Without a carried misfit, `first` came from the identifier or the downstream field. The
  // identifier stands further left, so it is tried first; if it fits, the downstream list must
  // have an entry for this point.
  if (!FitsColumns(id, kIdentifierWidth)) {
    return MisfitError(kRecordType, id, Misfit{"identifier", std::string(id), kIdentifierWidth});
  }
  return MisfitError(kRecordType, id, *FindMisfit(downstream_misfits, first));
}

// Works in blocks of 32 points: for 0 to 70 these are 0-31, 32-63 and 64-69. A first pass over a
// block finds the carried fields, a second joins the lines. A point without a match gets an empty
// view, so its line ends after the downstream field, at column 16.
void MakeCPRecords(const KeyedCollection& gis, const ChunkedRows& downstream_fields,
                   const ExistingCPRecords& existing, const MatchList& match_in_file,
                   std::size_t first, std::size_t last, std::string& out) {
  // Carried fields are read in the export's order, all over memory. The
  // places of a block's fields are found first, in a loop of their own whose
  // waits for memory overlap, and their texts asked for as each is found;
  // the places of the next block are asked for meanwhile.
  constexpr std::size_t kBlock = 32;
  std::array<std::string_view, kBlock> carried;
  for (std::size_t block = first; block < last; block += kBlock) {
    const std::size_t end = std::min(last, block + kBlock);
    for (std::size_t point = block; point < end; ++point) {
      if (point + kBlock < last && !match_in_file[point + kBlock].IsNone()) {
        existing.carried_fields.Prefetch(match_in_file[point + kBlock].Row(), 0, false);
      }
      // Fields are carried over from the record with exactly this identifier.
      const RecordPosition match = match_in_file[point];
      std::string_view& fields = carried[point - block];
      fields = match.IsNone() ? std::string_view() : existing.carried_fields.Value(match.Row(), 0);
      if (!fields.empty()) {
        // The first and the last byte are both asked for, as the 64 or so bytes of a row can
        // straddle two cache lines.
        Prefetch(fields.data());
        Prefetch(fields.data() + fields.size() - 1);
      }
    }
    for (std::size_t point = block; point < end; ++point) {
      out += kRecordType;
      out += gis.Item(PositionOfPoint(point));
      out += downstream_fields.Value(point, 0);
      out += carried[point - block];
      out += "\r\n";
    }
  }
}

void WriteNewDat(const std::filesystem::path& inDatPath, const FileStamp& existing_stamp,
                 const std::filesystem::path& newDatPath, FileSystem& file_system,
                 const std::function<void(LineWriter&)>& write_block) {
  CopyWithRecordBlock(file_system, {inDatPath, kExistingDatRole}, existing_stamp,
                      {newDatPath, kNewDatRole}, kRecordType, write_block);
}

// The order of the steps gives the errors their order: duplicate export identifiers are found
// before the existing file is read, and every misfit before the new file is opened. `existing` and
// `matches` must outlive the write, since the records are made piece by piece inside the callback.
std::string GenerateDATFile(const ControlPointTable& control_points,
                            const std::filesystem::path& inDatPath,
                            const std::filesystem::path& newDatPath, FileSystem& file_system) {
  GuardNewPath({newDatPath, kNewDatRole}, {{inDatPath, kExistingDatRole}});
  KeyedCollection gis = RegisterExportIds(control_points, DuplicateOf::kExportForDat);
  ExistingCPRecords existing = ReadCPRecords(inDatPath, file_system);
  const DownstreamFieldRows downstream = DownstreamFields(control_points);
  const MatchList matches = ExactMatches(gis, existing.ids);
  if (auto misfit = FirstCPMisfit(gis, FirstIdentifierMisfit(gis), downstream.misfits, existing, matches)) throw *misfit;
  WriteNewDat(inDatPath, existing.stamp, newDatPath, file_system, [&](LineWriter& writer) {
    WriteInPieces(writer, gis.Count(), [&](std::size_t first, std::size_t last, std::string& out) {
      MakeCPRecords(gis, downstream.rows, existing, matches, first, last, out);
    });
  });
  // What remains unmatched in the export was added, what remains in the file was removed. A write
  // that throws gets no report.
  const Reconciled left = ReconcileKnownMatches(gis, existing.ids, matches);
  return BuildChangeReport(left.gis, left.file, "DAT");
}

// The guard here also covers the export's path, which the other overload never sees, and it must
// run before the export is loaded.
std::string GenerateDATFile(const std::filesystem::path& xmlPath,
                            const std::filesystem::path& inDatPath,
                            const std::filesystem::path& newDatPath, FileSystem& file_system) {
  GuardNewPath({newDatPath, kNewDatRole}, {{xmlPath, kXmlExportRole}, {inDatPath, kExistingDatRole}});
  return GenerateDATFile(LoadExportTable(xmlPath), inDatPath, newDatPath, file_system);
}

}  // namespace quorvane
