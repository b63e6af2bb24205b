#ifndef QUORVANE_GENERATE_CONTROL_POINT_SOURCE_H_
#define QUORVANE_GENERATE_CONTROL_POINT_SOURCE_H_

#include <cstddef>
#include <filesystem>

#include "errors/generation_error.h"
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

// The control points of the export at `xml_path`, in document order, with
// only the attributes above, read straight into compact storage. Throws
// GenerationError(kErrorNoControlPoints) saying why when the export cannot be
// loaded or has no `ControlPoint` elements.
ControlPointTable LoadExportTable(const std::filesystem::path& xml_path);

// The same in two steps, for a caller that takes the table's chunks as they
// fill (see LoadControlPointTable): an empty document with the attributes
// above, and the check LoadExportTable makes once it is loaded.
ControlPointTableDocument NewExportDocument();
void CheckExportLoaded(const std::filesystem::path& xml_path,
                       const ControlPointTableDocument& document);

// The normalized identifiers of `control_points`, in order, registered in a
// new collection. Throws DuplicateError(`duplicate_error`, id) at the first
// identifier already present, letter case ignored.
KeyedCollection RegisterExportIds(const ControlPointTable& control_points,
                                  DuplicateOf duplicate_error);

}  // namespace quorvane

#endif  // QUORVANE_GENERATE_CONTROL_POINT_SOURCE_H_
