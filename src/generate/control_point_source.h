#ifndef QUORVANE_GENERATE_CONTROL_POINT_SOURCE_H_
#define QUORVANE_GENERATE_CONTROL_POINT_SOURCE_H_

#include <cstddef>
#include <filesystem>
#include <vector>

#include "records/keyed_collection.h"
#include "xml/control_point_reader.h"

namespace quorvane {

// The attributes of a control point that the generators use: the columns of
// the tables below, in this order.
enum ExportAttribute : std::size_t {
  kControlPointIdAttribute,
  kNextDownAttribute,
  kDrainageAreaAttribute,
  kCurveNumberAttribute,
  kMeanPrecipAttribute,
  kMultiplierAttribute,
};

// The control points of the export at `xml_path`, in document order. Throws
// GenerationError(kErrorNoControlPoints) saying why when the export cannot be
// loaded or has no `ControlPoint` elements.
std::vector<ControlPointElement> LoadExportControlPoints(const std::filesystem::path& xml_path);

// The same control points with only the attributes the generators use, read
// straight into compact storage. Throws as LoadExportControlPoints.
ControlPointTable LoadExportTable(const std::filesystem::path& xml_path);

// For loading the table with LoadControlPointTable: an empty document with
// the generators' attributes, and the check LoadExportTable makes after.
ControlPointTableDocument NewExportDocument();
void CheckExportLoaded(const std::filesystem::path& xml_path,
                       const ControlPointTableDocument& document);

// The table LoadExportTable gives, made from fully loaded elements.
ControlPointTable ExportTableFromElements(const std::vector<ControlPointElement>& elements);

// The normalized identifiers of `control_points`, in order, registered in a
// new collection. Throws GenerationError(`duplicate_error`) at the first
// identifier already present, letter case ignored.
KeyedCollection RegisterExportIds(const ControlPointTable& control_points, int duplicate_error);

}  // namespace quorvane

#endif  // QUORVANE_GENERATE_CONTROL_POINT_SOURCE_H_
