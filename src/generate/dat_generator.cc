#include "generate/dat_generator.h"

#include <unordered_map>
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

namespace quorvane {
namespace {

constexpr std::string_view kRecordType = "CP";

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
  const std::string whole = FormatByPattern(next_down, kWholePattern);
  const bool blank = whole.find_first_not_of(' ') == std::string::npos;
  if (blank || whole == "-1") return RightJustify("OUT", kFieldWidth);
  return RightJustify(whole, kFieldWidth);
}

std::string GenerateDATFile(const std::filesystem::path& xmlPath,
                            const std::filesystem::path& inDatPath,
                            const std::filesystem::path& newDatPath, FileSystem& file_system) {
  const NamedFile input{inDatPath, kExistingDatRole};
  const NamedFile output{newDatPath, kNewDatRole};
  GuardNewPath(output, {{xmlPath, kXmlExportRole}, input});

  KeyedCollection gis;
  KeyedCollection file;
  // Identifier and downstream field of each control point, in export order.
  std::vector<std::pair<std::string, std::string>> gis_rows;
  for (const ControlPointElement& element : LoadExportControlPoints(xmlPath)) {
    std::string id = NormalizeField(GetNodeAttributeValueByAttName(element, "ControlPointID"),
                                    kIdentifierPattern, kIdentifierWidth);
    std::string downstream = DownstreamField(GetNodeAttributeValueByAttName(element, "NextDownCP"));
    RegisterId(gis, id, kErrorDuplicateGisForDat, "Duplicate Entry for CP ID found in GIS records: ");
    gis_rows.emplace_back(std::move(id), std::move(downstream));
  }

  // Fields 4 to 11 of each existing record, joined, by exact identifier.
  std::unordered_map<std::string, std::string> carried_by_id;
  ForEachRecord(file_system, input, kRecordType, [&](std::string_view line) {
    CPRecord record = ParseCPRecord(line);
    RegisterId(file, record.id, kErrorDuplicateInFile,
               "Duplicate Entry for CP ID found in DAT file: ");
    std::string carried;
    for (const std::string& field : record.carried_fields) carried += field;
    carried_by_id[std::move(record.id)] = std::move(carried);
  });

  std::vector<std::string> block;
  block.reserve(gis_rows.size());
  for (const auto& [id, downstream] : gis_rows) {
    std::string record = std::string(kRecordType) + id + downstream;
    if (auto found = carried_by_id.find(id); found != carried_by_id.end()) record += found->second;
    block.push_back(std::move(record));
  }
  CopyWithRecordBlock(file_system, input, output, kRecordType, block);

  Reconcile(gis, file);
  return BuildChangeReport(gis, file, "DAT");
}

}  // namespace quorvane
