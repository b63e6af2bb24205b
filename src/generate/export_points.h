#ifndef QUORVANE_GENERATE_EXPORT_POINTS_H_
#define QUORVANE_GENERATE_EXPORT_POINTS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "generate/field_fit.h"
#include "generate/record_file_kind.h"
#include "io/file_system.h"
#include "records/identifier_table.h"

namespace quorvane {

// What the new records take from one control point, normalized once as the
// export is read: its identifier and the export fields of both kinds of
// record, each in its eight columns (RecordFileKind::fields_at).
struct PointRecord {
  IdentifierBytes id;
  std::array<char, kExportFieldBytes> fields;
};

// A value of a control point that does not fit its columns: an error at the
// step that writes it, so kept beside the records.
struct PointMisfit {
  std::size_t point;
  Misfit misfit;
};

// The export's control points as runs use them, by point in document order,
// and the run's identifier table with the export's identifiers in it.
struct ExportPoints {
  std::vector<PointRecord> records;
  // Identifiers whose normalized form is not six bytes, by point, in order;
  // the records hold spaces for them.
  WideValues wide_ids;
  // Points whose identifier does not fit its columns (too wide, or holding
  // a line break), in order.
  std::vector<std::size_t> id_misfits;
  // For each kind (by side, less one), the leftmost export field of each
  // point that does not fit, in point order; the record holds spaces there.
  std::array<std::vector<PointMisfit>, 2> field_misfits;
  IdentifierTable table;

  std::size_t size() const noexcept { return records.size(); }
  // The normalized identifier of `point`, as registered.
  std::string_view Id(std::size_t point) const;
  const std::vector<PointMisfit>& FieldMisfits(const RecordFileKind& kind) const {
    return field_misfits[static_cast<std::size_t>(kind.side) - 1];
  }
};

// Loads the export at `path` through `file_system` in one pass, normalizing
// each point's values as it is read, then registers the identifiers. Throws
// GenerationError: 9 when it cannot be loaded or has no control points;
// 1001 at the first identifier seen before, letter case ignored.
ExportPoints LoadExport(FileSystem& file_system, const std::filesystem::path& path);

}  // namespace quorvane

#endif  // QUORVANE_GENERATE_EXPORT_POINTS_H_
