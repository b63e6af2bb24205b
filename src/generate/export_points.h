#ifndef QUORVANE_GENERATE_EXPORT_POINTS_H_
#define QUORVANE_GENERATE_EXPORT_POINTS_H_

#include <filesystem>

#include "io/file_system.h"
#include "records/keyed_collection.h"
#include "xml/control_point_table.h"

namespace quorvane {

// The export's control points as runs use them: the attributes of
// kExportAttributeNames by point, and the normalized identifiers (the GIS
// collection), point p at position p + 1.
struct ExportPoints {
  ControlPointTable table;
  KeyedCollection ids;
};

// Loads the export at `path` through `file_system` and registers its
// identifiers. Throws GenerationError: 9 when it cannot be loaded or has no
// control points; 1001 at the first identifier seen before, letter case
// ignored.
ExportPoints LoadExport(FileSystem& file_system, const std::filesystem::path& path);

}  // namespace quorvane

#endif  // QUORVANE_GENERATE_EXPORT_POINTS_H_
