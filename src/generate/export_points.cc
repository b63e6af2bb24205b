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

// Identifiers registered at a time, so that the table can fetch ahead.
constexpr std::size_t kBatch = 256;

constexpr FieldFormat kIdentifierFormat(kIdentifierPattern, kIdentifierWidth);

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
    const std::uint64_t likely_points = bytes / kPointBytes;
    points_.records.reserve(static_cast<std::size_t>(likely_points));
    // The files' records mostly share the export's identifiers; those that
    // do not grow the table as they come.
    points_.table = IdentifierTable(static_cast<std::size_t>(likely_points));
  }

  void OnControlPoint(std::span<const std::string_view> values) override {
    // Past a duplicate, the run is error 1001 unless the document is not
    // well-formed: the parse goes on, nothing more is kept.
    if (duplicate_) return;
    const std::size_t point = points_.records.size();
    PointRecord& record = points_.records.emplace_back();
    const std::string_view id = values[kControlPointIdAttribute];
    if (kIdentifierFormat.WriteColumns(id, record.id.data())) {
      if (HoldsLineBreak(record.id.data(), record.id.size())) points_.id_misfits.push_back(point);
      if (batched_ == 0) first_batched_ = point;
      batch_[batched_++] = record.id;
    } else {
      Flush();
      if (duplicate_) return;
      std::string wide;
      kIdentifierFormat.Append(wide, id);
      record.id.fill(' ');
      points_.id_misfits.push_back(point);
      std::uint32_t unused = 0;
      if (!points_.table.RegisterWide(IdentifierSide::kExport, wide, static_cast<std::uint32_t>(point),
                                      unused)) {
        duplicate_ = wide;
      }
      points_.wide_ids.emplace_back(point, std::move(wide));
    }
    WriteFields(kDatFile, values, point, record);
    WriteFields(kDisFile, values, point, record);
    if (batched_ == kBatch) Flush();
  }

  // Registers the identifiers not yet registered; returns the first
  // duplicate, if any.
  const std::optional<std::string>& Finish() {
    Flush();
    return duplicate_;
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

  void Flush() {
    if (batched_ == 0 || duplicate_) return;
    const std::size_t first = first_batched_;
    const std::span<const IdentifierBytes> ids(batch_.data(), batched_);
    batched_ = 0;
    // Points of a batch are consecutive: a wide identifier flushes first.
    const std::size_t stop =
        points_.table.Register(IdentifierSide::kExport, ids, static_cast<std::uint32_t>(first), {});
    if (stop != ids.size()) duplicate_ = std::string(ids[stop].begin(), ids[stop].end());
  }

  ExportPoints& points_;
  std::array<IdentifierBytes, kBatch> batch_;
  std::size_t batched_ = 0;
  std::size_t first_batched_ = 0;  // the point of batch_[0]
  std::optional<std::string> duplicate_;
};

}  // namespace

std::string_view ExportPoints::Id(std::size_t point) const {
  if (const std::string* wide = FindWideValue(wide_ids, point)) return *wide;
  return std::string_view(records[point].id.data(), records[point].id.size());
}

ExportPoints LoadExport(FileSystem& file_system, const std::filesystem::path& path) {
  ExportPoints points;
  PointLoader loader(points);
  ReadControlPoints(file_system, {path, kXmlExportRole}, kExportAttributeNames, loader);
  const std::optional<std::string>& duplicate = loader.Finish();
  if (points.records.empty()) throw ExportWithoutControlPointsError(path);
  if (duplicate) throw DuplicateError(DuplicateOf::kExport, *duplicate);
  return points;
}

}  // namespace quorvane
