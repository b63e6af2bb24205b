#include "generate/export_points.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>

#include "errors/generation_error.h"
#include "generate/file_roles.h"
#include "records/number_format.h"
#include "xml/control_point_reader.h"

namespace quorvane {
namespace {

// Control points of a usual export take this many bytes of it or more
// (names and markup): room for as many spares growing the vectors and the
// table.
constexpr std::uint64_t kPointBytes = 100;

// Identifiers handed to the table at a time, so that it can fetch ahead.
constexpr std::size_t kBatch = 256;

bool HoldsLineBreak(const char* columns, std::size_t size) {
  return std::memchr(columns, '\r', size) != nullptr || std::memchr(columns, '\n', size) != nullptr;
}

// Normalizes one export field into its eight columns; returns the value
// that does not fit them, if any, leaving spaces there.
std::optional<std::string> WriteExportField(const ExportField& field, std::string_view value,
                                            char* columns) {
  const FieldFormat& format = field.format;
  if (format.WriteColumns(value, columns)) {
    if (field.marks_outlet) {
      const std::string_view made(columns, kFieldWidth);
      if (made.find_first_not_of(' ') == std::string_view::npos || made == "      -1") {
        std::memcpy(columns, "     OUT", kFieldWidth);
      }
    }
    if (!HoldsLineBreak(columns, kFieldWidth)) return std::nullopt;
    std::string made(columns, kFieldWidth);
    std::memset(columns, ' ', kFieldWidth);
    return made;
  }
  std::memset(columns, ' ', kFieldWidth);
  std::string made;
  format.Append(made, value);
  // Wider than its columns: only spaces (a blank outlet) still mark the outlet.
  if (field.marks_outlet && made.find_first_not_of(' ') == std::string::npos) {
    std::memcpy(columns, "     OUT", kFieldWidth);
    return std::nullopt;
  }
  return made;
}

// Turns each control point into its record as the parser reads it.
class PointLoader final : public ControlPointSink {
 public:
  explicit PointLoader(ExportPoints& points) : points_(points) {}

  void OnExportSize(std::uint64_t bytes) override {
    points_.records.reserve(static_cast<std::size_t>(bytes / kPointBytes));
  }

  void OnControlPoint(std::span<const std::string_view> values) override {
    const std::size_t point = points_.records.size();
    PointRecord& record = points_.records.emplace_back();
    if (std::optional<std::string> wide = WriteIdentifier(values[kControlPointIdAttribute], record.id)) {
      points_.id_misfits.push_back(point);
      points_.wide_ids.emplace_back(point, std::move(*wide));
    } else if (HoldsLineBreak(record.id.data(), record.id.size())) {
      points_.id_misfits.push_back(point);
    }
    WriteFields(kDatFile, values, point, record);
    WriteFields(kDisFile, values, point, record);
  }

 private:
  void WriteFields(const RecordFileKind& kind, std::span<const std::string_view> values,
                   std::size_t point, PointRecord& record) {
    bool misfit_kept = false;
    for (std::size_t k = 0; k < kind.export_fields.size(); ++k) {
      const ExportField& field = kind.export_fields[k];
      char* const columns = record.fields.data() + kind.fields_at + k * kFieldWidth;
      if (std::optional<std::string> wide = WriteExportField(field, values[field.attribute], columns)) {
        if (misfit_kept) continue;
        misfit_kept = true;
        points_.field_misfits[static_cast<std::size_t>(kind.side) - 1].push_back(
            {point, Misfit{field.name, std::move(*wide), kFieldWidth}});
      }
    }
  }

  ExportPoints& points_;
};

// Registers every point's identifier in a table made for them, in order:
// runs of six-byte identifiers in batches, the rare other one alone. Returns
// the first seen before, if any.
std::optional<std::string> RegisterIds(ExportPoints& points) {
  if (points.size() >= IdentifierTable::kNoPoint) throw std::bad_alloc();
  points.table = IdentifierTable(points.size());
  std::array<IdentifierBytes, kBatch> batch;
  std::size_t point = 0;
  std::uint32_t unused = 0;
  for (auto wide = points.wide_ids.begin();; ++wide) {
    const std::size_t end = wide == points.wide_ids.end() ? points.size() : wide->first;
    while (point < end) {
      const std::size_t count = std::min(kBatch, end - point);
      for (std::size_t i = 0; i < count; ++i) batch[i] = points.records[point + i].id;
      const std::size_t stop = points.table.Register(
          IdentifierSide::kExport, {batch.data(), count}, static_cast<std::uint32_t>(point), {});
      if (stop != count) return std::string(batch[stop].begin(), batch[stop].end());
      point += count;
    }
    if (wide == points.wide_ids.end()) return std::nullopt;
    if (!points.table.RegisterWide(IdentifierSide::kExport, wide->second,
                                   static_cast<std::uint32_t>(point), unused)) {
      return wide->second;
    }
    ++point;
  }
}

}  // namespace

std::string_view ExportPoints::Id(std::size_t point) const {
  if (const std::string* wide = FindWideValue(wide_ids, point)) return *wide;
  return std::string_view(records[point].id.data(), records[point].id.size());
}

ExportPoints LoadExport(FileSystem& file_system, const std::filesystem::path& path) {
  ExportPoints points;
  PointLoader loader(points);
  ReadControlPoints(file_system, {path, kXmlExportRole}, kExportAttributeNames, loader);
  if (points.records.empty()) throw ExportWithoutControlPointsError(path);
  if (const std::optional<std::string> duplicate = RegisterIds(points)) {
    throw DuplicateError(DuplicateOf::kExport, *duplicate);
  }
  return points;
}

}  // namespace quorvane
