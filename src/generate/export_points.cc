/*
 * Loads the export's attributes into a table, then registers one normalized identifier per control
 * point, in table order, so that row p of the table matches position p + 1 of the collection.
 */
#include "generate/export_points.h"

#include <string>
#include <vector>

#include "errors/generation_error.h"
#include "generate/file_roles.h"
#include "generate/record_file_kind.h"
#include "records/number_format.h"
#include "xml/control_point_reader.h"

namespace quorvane {

ExportPoints LoadExport(FileSystem& file_system, const std::filesystem::path& path) {
  ExportPoints points{
      LoadControlPoints(file_system, {path, kXmlExportRole},
                        std::vector<std::string>(std::begin(kExportAttributeNames),
                                                 std::end(kExportAttributeNames))),
      KeyedCollection()};
  const std::size_t count = points.table.size();
  // Checked first, so callers can rely on at least one point.
  if (count == 0) throw ExportWithoutControlPointsError(path);
  points.ids.Reserve(count);
  std::string id;
  for (std::size_t point = 0; point < count; ++point) {
    // AppendNormalizedField adds to the text, so the previous point's identifier must go.
    id.clear();
    AppendNormalizedField(id, points.table.Value(point, kControlPointIdAttribute),
                          kIdentifierPattern, kIdentifierWidth);
    RegisterId(points.ids, id, DuplicateOf::kExport);
  }
  return points;
}

}  // namespace quorvane
