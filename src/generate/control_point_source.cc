#include "generate/control_point_source.h"

#include <string>

#include "io/native_file.h"
#include "records/generation_error.h"
#include "records/number_format.h"

namespace quorvane {
namespace {

std::vector<std::string> ExportAttributeNames() {
  return {"ControlPointID", "NextDownCP", "DrainageArea", "CurveNumber", "MeanPrecip", "Multiplier"};
}

// Throws the export's error when `failure` says why it could not be loaded
// or when it has no control points.
void CheckLoaded(const std::filesystem::path& xml_path, const std::string& failure,
                 std::size_t control_points) {
  const auto subject = [&xml_path] { return ErrorDescription("The XML export '").Path(xml_path); };
  if (!failure.empty()) throw GenerationError(kErrorNoControlPoints, subject().Text("' " + failure));
  if (control_points == 0) {
    throw GenerationError(kErrorNoControlPoints, subject().Text("' has no ControlPoint elements"));
  }
}

}  // namespace

std::vector<ControlPointElement> LoadExportControlPoints(const std::filesystem::path& xml_path) {
  ControlPointDocument document = LoadControlPoints(xml_path);
  CheckLoaded(xml_path, document.failure, document.control_points.size());
  return std::move(document.control_points);
}

ControlPointTable LoadExportTable(const std::filesystem::path& xml_path) {
  ControlPointTableDocument document = NewExportDocument();
  LoadControlPointTable(xml_path, document);
  CheckExportLoaded(xml_path, document);
  return std::move(document.table);
}

ControlPointTableDocument NewExportDocument() {
  return ControlPointTableDocument{ControlPointTable(ExportAttributeNames()), {}};
}

void CheckExportLoaded(const std::filesystem::path& xml_path,
                       const ControlPointTableDocument& document) {
  CheckLoaded(xml_path, document.failure, document.table.size());
}

ControlPointTable ExportTableFromElements(const std::vector<ControlPointElement>& elements) {
  ControlPointTable table(ExportAttributeNames());
  for (const ControlPointElement& element : elements) {
    table.BeginRow();
    for (const std::string& name : table.attribute_names()) {
      table.AppendValue(GetNodeAttributeValueByAttName(element, name));
    }
  }
  return table;
}

KeyedCollection RegisterExportIds(const ControlPointTable& control_points, int duplicate_error) {
  KeyedCollection ids;
  ids.Reserve(control_points.size());
  for (std::size_t point = 0; point < control_points.size(); ++point) {
    RegisterId(ids,
               NormalizeField(control_points.Value(point, kControlPointIdAttribute),
                              kIdentifierPattern, kIdentifierWidth),
               duplicate_error, kDuplicateInExportPrefix);
  }
  return ids;
}

}  // namespace quorvane
