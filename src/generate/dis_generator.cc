#include "generate/dis_generator.h"

#include <utility>
#include <vector>

#include "generate/control_point_source.h"
#include "generate/file_roles.h"
#include "generate/path_guard.h"
#include "generate/record_file.h"
#include "records/change_report.h"
#include "records/columns.h"
#include "records/generation_error.h"
#include "records/keyed_collection.h"
#include "records/number_format.h"
#include "records/reconcile.h"

namespace quorvane {
namespace {

constexpr std::string_view kRecordType = "WP";

}  // namespace

std::string ParseWPRecord(std::string_view line) {
  return NormalizeField(Mid(line, 3, 6), kIdentifierPattern, kIdentifierWidth);
}

KeyedCollection ReadWPRecords(const std::filesystem::path& inDisPath, FileSystem& file_system,
                              const std::function<void()>& poll) {
  KeyedCollection ids;
  ForEachRecord(file_system, {inDisPath, kExistingDisRole}, kRecordType, [&](std::string_view line) {
    RegisterId(ids, ParseWPRecord(line), kErrorDuplicateInFile,
               "Duplicate Entry for CP ID found in DIS file: ");
  }, poll);
  ids.Trim(false);
  return ids;
}

void AppendWPFields(std::string& out, std::string_view drainage_area,
                    std::string_view curve_number, std::string_view mean_precip,
                    std::string_view multiplier) {
  AppendNormalizedField(out, drainage_area, kTenthsPattern, kFieldWidth);
  AppendNormalizedField(out, curve_number, kTenthsPattern, kFieldWidth);
  AppendNormalizedField(out, mean_precip, kTenthsPattern, kFieldWidth);
  AppendNormalizedField(out, multiplier, kHundredthsPattern, kFieldWidth);
}

ChunkedRows WPFields(const ControlPointTable& control_points) {
  ChunkedRows records(1);
  for (std::size_t point = 0; point < control_points.size(); ++point) {
    records.BeginRow();
    AppendWPFields(records.ValueText(), control_points.Value(point, kDrainageAreaAttribute),
                   control_points.Value(point, kCurveNumberAttribute),
                   control_points.Value(point, kMeanPrecipAttribute),
                   control_points.Value(point, kMultiplierAttribute));
    records.EndValue();
  }
  return records;
}

void MakeWPRecords(const KeyedCollection& gis, const ChunkedRows& wp_fields, std::size_t first,
                   std::size_t last, std::string& out) {
  for (std::size_t point = first; point < last; ++point) {
    out += kRecordType;
    out += gis.Item(point + 1);
    out += wp_fields.Value(point, 0);
    out += "\r\n";
  }
}

void WriteNewDis(const std::filesystem::path& inDisPath, const std::filesystem::path& newDisPath,
                 FileSystem& file_system, const std::function<void(LineWriter&)>& write_block) {
  CopyWithRecordBlock(file_system, {inDisPath, kExistingDisRole}, {newDisPath, kNewDisRole},
                      kRecordType, write_block);
}

std::string GenerateDISFile(const ControlPointTable& control_points,
                            const std::filesystem::path& inDisPath,
                            const std::filesystem::path& newDisPath, FileSystem& file_system) {
  GuardNewPath({newDisPath, kNewDisRole}, {{inDisPath, kExistingDisRole}});
  KeyedCollection gis = RegisterExportIds(control_points, kErrorDuplicateGisForDis);
  KeyedCollection file = ReadWPRecords(inDisPath, file_system);
  const ChunkedRows wp_fields = WPFields(control_points);
  WriteNewDis(inDisPath, newDisPath, file_system, [&](LineWriter& writer) {
    WriteInPieces(writer, gis.Count(), [&](std::size_t first, std::size_t last, std::string& out) {
      MakeWPRecords(gis, wp_fields, first, last, out);
    });
  });
  Reconcile(gis, file);
  return BuildChangeReport(gis, file, "DIS");
}

std::string GenerateDISFile(const std::filesystem::path& xmlPath,
                            const std::filesystem::path& inDisPath,
                            const std::filesystem::path& newDisPath, FileSystem& file_system) {
  GuardNewPath({newDisPath, kNewDisRole}, {{xmlPath, kXmlExportRole}, {inDisPath, kExistingDisRole}});
  return GenerateDISFile(ExportTableFromElements(LoadExportControlPoints(xmlPath)), inDisPath,
                         newDisPath, file_system);
}

}  // namespace quorvane
