#include "generate/dis_generator.h"

#include <utility>

#include "generate/control_point_source.h"
#include "generate/file_roles.h"
#include "generate/path_guard.h"
#include "generate/record_file.h"
#include "records/change_report.h"
#include "records/columns.h"
#include "records/generation_error.h"
#include "records/keyed_collection.h"
#include "records/number_format.h"

namespace quorvane {
namespace {

constexpr std::string_view kRecordType = "WP";

void AppendField(std::string& record, const ControlPointTable& control_points, std::size_t point,
                 ExportAttribute attribute, std::string_view pattern) {
  AppendNormalizedField(record, control_points.Value(point, attribute), pattern, kFieldWidth);
}

}  // namespace

std::string ParseWPRecord(std::string_view line) {
  return NormalizeField(Mid(line, 3, 6), kIdentifierPattern, kIdentifierWidth);
}

KeyedCollection ReadWPRecords(const std::filesystem::path& inDisPath, FileSystem& file_system) {
  KeyedCollection ids;
  ForEachRecord(file_system, {inDisPath, kExistingDisRole}, kRecordType, [&](std::string_view line) {
    RegisterId(ids, ParseWPRecord(line), kErrorDuplicateInFile,
               "Duplicate Entry for CP ID found in DIS file: ");
  });
  return ids;
}

void WriteNewDis(const ControlPointTable& control_points, const KeyedCollection& gis,
                 const std::filesystem::path& inDisPath, const std::filesystem::path& newDisPath,
                 FileSystem& file_system) {
  CopyWithRecordBlock(file_system, {inDisPath, kExistingDisRole}, {newDisPath, kNewDisRole},
                      kRecordType, [&](LineWriter& writer) {
    std::string record;
    for (std::size_t point = 0; point < control_points.size(); ++point) {
      record.assign(kRecordType);
      record += gis.Item(point + 1);
      AppendField(record, control_points, point, kDrainageAreaAttribute, kTenthsPattern);
      AppendField(record, control_points, point, kCurveNumberAttribute, kTenthsPattern);
      AppendField(record, control_points, point, kMeanPrecipAttribute, kTenthsPattern);
      AppendField(record, control_points, point, kMultiplierAttribute, kHundredthsPattern);
      writer.WriteLine(record);
    }
  });
}

std::string GenerateDISFile(const ControlPointTable& control_points,
                            const std::filesystem::path& inDisPath,
                            const std::filesystem::path& newDisPath, FileSystem& file_system) {
  GuardNewPath({newDisPath, kNewDisRole}, {{inDisPath, kExistingDisRole}});
  KeyedCollection gis = RegisterExportIds(control_points, kErrorDuplicateGisForDis);
  KeyedCollection file = ReadWPRecords(inDisPath, file_system);
  WriteNewDis(control_points, gis, inDisPath, newDisPath, file_system);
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
