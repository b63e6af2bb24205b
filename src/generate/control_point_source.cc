/*
 * Loads the control points of an XML export into a table holding just the attributes the
 * generators use, and registers their identifiers. An empty document is made, filled by the reader
 * and then checked, so a failed load or an empty export ends in an exception before a generator
 * sees the table.
 */
#include "generate/control_point_source.h"

#include <string>
#include <utility>

#include "io/native_file.h"
#include "errors/generation_error.h"
#include "records/number_format.h"

namespace quorvane {
namespace {

// The order must stay that of ExportAttribute, whose values serve as column numbers:
// kNextDownAttribute is 1 and so reads "NextDownCP".
std::vector<std::string> ExportAttributeNames() {
  return {"ControlPointID", "NextDownCP", "DrainageArea", "CurveNumber", "MeanPrecip", "Multiplier"};
}

}  // namespace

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
  // Checked before the size, so a load that failed without any control points is reported with its
  // own reason.
  if (!document.failure.empty()) throw UnusableExportError(xml_path, document.failure);
  if (document.table.size() == 0) throw ExportWithoutControlPointsError(xml_path);
}

KeyedCollection RegisterExportIds(const ControlPointTable& control_points,
                                  DuplicateOf duplicate_error) {
  KeyedCollection ids;
  ids.Reserve(control_points.size());
  for (std::size_t point = 0; point < control_points.size(); ++point) {
    RegisterId(ids,
               NormalizeField(control_points.Value(point, kControlPointIdAttribute),
                              kIdentifierPattern, kIdentifierWidth),
               duplicate_error);
  }
  return ids;
}

}  // namespace quorvane
