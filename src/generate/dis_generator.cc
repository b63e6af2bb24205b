#include "generate/dis_generator.h"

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

namespace quorvane {
namespace {

constexpr std::string_view kRecordType = "WP";

std::string Field(const ControlPointElement& element, std::string_view attribute,
                  std::string_view pattern) {
  return NormalizeField(GetNodeAttributeValueByAttName(element, attribute), pattern, kFieldWidth);
}

}  // namespace

std::string ParseWPRecord(std::string_view line) {
  return NormalizeField(Mid(line, 3, 6), kIdentifierPattern, kIdentifierWidth);
}

std::string GenerateDISFile(const std::filesystem::path& xmlPath,
                            const std::filesystem::path& inDisPath,
                            const std::filesystem::path& newDisPath, FileSystem& file_system) {
  const NamedFile input{inDisPath, kExistingDisRole};
  const NamedFile output{newDisPath, kNewDisRole};
  GuardNewPath(output, {{xmlPath, kXmlExportRole}, input});

  KeyedCollection gis;
  KeyedCollection file;
  std::vector<std::string> block;
  for (const ControlPointElement& element : LoadExportControlPoints(xmlPath)) {
    const std::string id = NormalizeField(GetNodeAttributeValueByAttName(element, "ControlPointID"),
                                          kIdentifierPattern, kIdentifierWidth);
    block.push_back(std::string(kRecordType) + id +
                    Field(element, "DrainageArea", kTenthsPattern) +
                    Field(element, "CurveNumber", kTenthsPattern) +
                    Field(element, "MeanPrecip", kTenthsPattern) +
                    Field(element, "Multiplier", kHundredthsPattern));
    RegisterId(gis, id, kErrorDuplicateGisForDis, "Duplicate Entry for CP ID found in GIS records: ");
  }

  ForEachRecord(file_system, input, kRecordType, [&](std::string_view line) {
    RegisterId(file, ParseWPRecord(line), kErrorDuplicateInFile,
               "Duplicate Entry for CP ID found in DIS file: ");
  });

  CopyWithRecordBlock(file_system, input, output, kRecordType, block);

  Reconcile(gis, file);
  return BuildChangeReport(gis, file, "DIS");
}

}  // namespace quorvane
