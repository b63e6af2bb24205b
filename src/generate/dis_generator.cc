/*
 * Builds a new .DIS file by replacing the WP records of an existing one with one record per
 * control point of the export. All values of a new record come from the export, so of the old
 * records only the identifiers are kept, for the change report. Values are normalized into one
 * joined row per point, and misfits are noted on the way. The earliest is thrown before the new
 * file is opened; only then are the records written and the identifiers of both sides compared.
 */
#include "generate/dis_generator.h"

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
#include "records/reconcile.h"

namespace quorvane {
namespace {

// Used both to find the old records and to begin the new ones, so that a written file can be read
// again.
constexpr std::string_view kRecordType = "WP";
// A WP record's line: 40 columns and CR LF.
constexpr std::size_t kRecordBytes = 42;

}  // namespace

// Columns 3 to 8, normalized as RegisterExportIds does for the export, so that equal identifiers
// are equal text.
std::string ParseWPRecord(std::string_view line) {
  return NormalizeField(Mid(line, 3, 6), kIdentifierPattern, kIdentifierWidth);
}

// Reads the file once and keeps no values of the old records. The size of the file gives an
// estimate of the record count before the first line, at 42 bytes a record; the estimate need not
// be right. A file without WP records throws after it has been read to its end.
ExistingWPRecords ReadWPRecords(const std::filesystem::path& inDisPath, FileSystem& file_system,
                                const std::function<void()>& poll) {
  ExistingWPRecords existing;
  IdentifierBatch ids(existing.ids, DuplicateOf::kDisFile);
  existing.stamp = ids.ReadAll([&] {
    return ForEachRecord(
        file_system, {inDisPath, kExistingDisRole}, kRecordType,
        [&](std::string_view line) { ids.Add(Mid(line, 3, 6)); }, poll,
        [&](std::uint64_t bytes) { existing.ids.Expect(RecordsIn(bytes, kRecordBytes)); });
  });
  if (existing.ids.Count() == 0) throw NoRecordsError(kRecordType, "DIS", inDisPath);
  existing.ids.Trim(false);
  return existing;
}

// The order fixes the columns of the record: after the type and identifier in 1-8, the values take
// 9-16, 17-24, 25-32 and 33-40. The multiplier has two decimals, the others one.
void AppendWPFields(std::string& out, std::string_view drainage_area,
                    std::string_view curve_number, std::string_view mean_precip,
                    std::string_view multiplier) {
  AppendNormalizedField(out, drainage_area, kTenthsPattern, kFieldWidth);
  AppendNormalizedField(out, curve_number, kTenthsPattern, kFieldWidth);
  AppendNormalizedField(out, mean_precip, kTenthsPattern, kFieldWidth);
  AppendNormalizedField(out, multiplier, kHundredthsPattern, kFieldWidth);
}

// Must be called in point order, since the row number is stored as the point of a misfit and
// FirstWPMisfit relies on the front entry being the earliest. The joined row is tested first, so
// the values are normalized a second time only when something is wrong. A drainage area of
// 1234567.8 takes nine characters and makes the row 33 long instead of 32.
void AddWPRow(ChunkedRows& rows, MisfitList& misfits, std::string_view drainage_area,
              std::string_view curve_number, std::string_view mean_precip,
              std::string_view multiplier) {
  const std::size_t point = rows.size();
  rows.BeginRow();
  std::string& text = rows.ValueText();
  const std::size_t start = text.size();
  AppendWPFields(text, drainage_area, curve_number, mean_precip, multiplier);
  // Each value is at least as wide as its columns, so a row of the usual
  // width without a line break holds none that is wider.
  const std::string_view row = std::string_view(text).substr(start);
  if (!FitsColumns(row, 4 * kFieldWidth)) {
    // Order and patterns must agree with AppendWPFields. Otherwise the second look could name the
    // wrong value, or find none for a row that does not fit.
    const struct {
      std::string_view name;
      std::string_view value;
      std::string_view pattern;
    } values[] = {{"drainage area", drainage_area, kTenthsPattern},
                  {"curve number", curve_number, kTenthsPattern},
                  {"mean precipitation", mean_precip, kTenthsPattern},
                  {"multiplier", multiplier, kHundredthsPattern}};
    for (const auto& value : values) {
      // CheckFits returns false once it has noted a misfit; stopping there leaves one entry per
      // point, its leftmost value.
      if (!CheckFits(misfits, point, value.name,
                     NormalizeField(value.value, value.pattern, kFieldWidth), kFieldWidth)) {
        break;
      }
    }
  }
  rows.EndValue();
}

WPFieldRows WPFields(const ControlPointTable& control_points) {
  WPFieldRows fields;
  for (std::size_t point = 0; point < control_points.size(); ++point) {
    AddWPRow(fields.rows, fields.misfits, control_points.Value(point, kDrainageAreaAttribute),
             control_points.Value(point, kCurveNumberAttribute),
             control_points.Value(point, kMeanPrecipAttribute),
             control_points.Value(point, kMultiplierAttribute));
  }
  return fields;
}

// Compares the earliest point with a wide identifier and the earliest with a wide value,
// gis.Count() standing for none. With the identifier at point 5 and a value at point 3, the value
// is reported; with both at 3, the identifier is, because it stands further left.
std::optional<GenerationError> FirstWPMisfit(const KeyedCollection& gis,
                                             std::size_t first_identifier_misfit,
                                             const MisfitList& wp_misfits) {
  const std::size_t first_id = first_identifier_misfit;
  const std::size_t first_value = wp_misfits.empty() ? gis.Count() : wp_misfits.front().first;
  if (first_id == gis.Count() && first_value == gis.Count()) return std::nullopt;
  if (first_id <= first_value) {
    const std::string_view id = gis.Item(PositionOfPoint(first_id));
    return MisfitError(kRecordType, id, Misfit{"identifier", std::string(id), kIdentifierWidth});
  }
  return MisfitError(kRecordType, gis.Item(PositionOfPoint(first_value)),
                     wp_misfits.front().second);
}

// Only appends to `out` and reads the rest, so a range can be made without the ones before it. A
// line has 2 + 6 + 32 characters and CR LF, 42 bytes in all, provided the misfits were ruled out
// before.
void MakeWPRecords(const KeyedCollection& gis, const ChunkedRows& wp_fields, std::size_t first,
                   std::size_t last, std::string& out) {
  for (std::size_t point = first; point < last; ++point) {
    out += kRecordType;
    out += gis.Item(PositionOfPoint(point));
    out += wp_fields.Value(point, 0);
    out += "\r\n";
  }
}

// The stamp ties the copy to the file as it was when its identifiers were read; the roles name the
// two files in error messages.
void WriteNewDis(const std::filesystem::path& inDisPath, const FileStamp& existing_stamp,
                 const std::filesystem::path& newDisPath, FileSystem& file_system,
                 const std::function<void(LineWriter&)>& write_block) {
  CopyWithRecordBlock(file_system, {inDisPath, kExistingDisRole}, existing_stamp,
                      {newDisPath, kNewDisRole}, kRecordType, write_block);
}

// Duplicate export identifiers stop the run before the existing file is read, and a misfit stops
// it before the new file is opened. `gis` and `wp_fields` have to live through the write, because
// the callback makes the records from them piece by piece.
std::string GenerateDISFile(const ControlPointTable& control_points,
                            const std::filesystem::path& inDisPath,
                            const std::filesystem::path& newDisPath, FileSystem& file_system) {
  GuardNewPath({newDisPath, kNewDisRole}, {{inDisPath, kExistingDisRole}});
  KeyedCollection gis = RegisterExportIds(control_points, DuplicateOf::kExportForDis);
  ExistingWPRecords existing = ReadWPRecords(inDisPath, file_system);
  const WPFieldRows wp_fields = WPFields(control_points);
  if (auto misfit = FirstWPMisfit(gis, FirstIdentifierMisfit(gis), wp_fields.misfits)) throw *misfit;
  WriteNewDis(inDisPath, existing.stamp, newDisPath, file_system, [&](LineWriter& writer) {
    WriteInPieces(writer, gis.Count(), [&](std::size_t first, std::size_t last, std::string& out) {
      MakeWPRecords(gis, wp_fields.rows, first, last, out);
    });
  });
  // The matches are needed for the report alone, as no values are carried over, so they are found
  // only after the write has succeeded.
  const Reconciled left = ReconcileKnownMatches(gis, existing.ids, ExactMatches(gis, existing.ids));
  return BuildChangeReport(left.gis, left.file, "DIS");
}

// Checks the new path against the export's as well, which the other overload cannot do, and does
// so before the export is loaded.
std::string GenerateDISFile(const std::filesystem::path& xmlPath,
                            const std::filesystem::path& inDisPath,
                            const std::filesystem::path& newDisPath, FileSystem& file_system) {
  GuardNewPath({newDisPath, kNewDisRole}, {{xmlPath, kXmlExportRole}, {inDisPath, kExistingDisRole}});
  return GenerateDISFile(LoadExportTable(xmlPath), inDisPath, newDisPath, file_system);
}

}  // namespace quorvane
