#ifndef QUORVANE_GENERATE_CONTROL_POINT_SOURCE_H_
#define QUORVANE_GENERATE_CONTROL_POINT_SOURCE_H_

#include <filesystem>
#include <vector>

#include "xml/control_point_reader.h"

namespace quorvane {

// The control points of the export at `xml_path`, in document order. Throws
// GenerationError(kErrorNoControlPoints) saying why when the export cannot be
// loaded or has no `ControlPoint` elements.
std::vector<ControlPointElement> LoadExportControlPoints(const std::filesystem::path& xml_path);

}  // namespace quorvane

#endif  // QUORVANE_GENERATE_CONTROL_POINT_SOURCE_H_
