#include "generate/record_file_generator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "generate/carried_fields.h"
#include "generate/field_fit.h"
#include "records/change_report.h"
#include "records/number_format.h"

namespace quorvane {
namespace {

constexpr std::uint32_t kNoPoint = IdentifierTable::kNoPoint;
constexpr std::uint32_t kNoRow = 0xFFFFFFFF;

// Control points whose records are handed to the writer at a time.
constexpr std::size_t kPiecePoints = 1 << 14;

// Where the export's control points and the existing file's records meet.
struct Matches {
  std::vector<std::uint32_t> point_of_row;  // the point matched exactly, or kNoPoint
  std::vector<std::uint32_t> row_of_point;  // the reverse, or kNoRow
};

// Registers every record's identifier under the kind's side, in file order,
// and pairs each with the control point it matches exactly.
Matches MatchRecords(const RecordFileKind& kind, ExportPoints& points,
                     const ExistingRecords& existing) {
  if (existing.size() > kNoRow || points.size() > kNoPoint) throw std::bad_alloc();
  Matches matches;
  matches.point_of_row.resize(existing.size());
  matches.row_of_point.assign(points.size(), kNoRow);
  const auto duplicate = [&](std::size_t row) {
    return DuplicateError(kind.duplicate_in_file, existing.Id(row));
  };
  std::size_t row = 0;
  // Runs of six-byte identifiers go in batches; the rare other one alone.
  for (auto wide = existing.wide_ids.begin();; ++wide) {
    const std::size_t end = wide == existing.wide_ids.end() ? existing.size() : wide->first;
    const std::span<const IdentifierBytes> ids(existing.ids.data() + row, end - row);
    const std::span<std::uint32_t> found(matches.point_of_row.data() + row, end - row);
    if (const std::size_t stop =
            points.table.Register(kind.side, ids, 0, found);
        stop != ids.size()) {
      throw duplicate(row + stop);
    }
    row = end;
    if (wide == existing.wide_ids.end()) break;
    if (!points.table.RegisterWide(kind.side, wide->second, 0, matches.point_of_row[row])) {
      throw duplicate(row);
    }
    ++row;
  }
  for (std::size_t r = 0; r < existing.size(); ++r) {
    if (matches.point_of_row[r] != kNoPoint) matches.row_of_point[matches.point_of_row[r]] = static_cast<std::uint32_t>(r);
  }
  return matches;
}

// The first field of the block, in block order and left to right, that does
// not fit its columns: a point's identifier, then its export fields, then
// the fields carried over to it.
std::optional<PointMisfit> FirstMisfit(const RecordFileKind& kind, const ExportPoints& points,
                                       const ExistingRecords& existing, const Matches& matches) {
  std::optional<PointMisfit> first;
  const auto consider = [&first](std::size_t point, const Misfit& misfit) {
    if (!first || point < first->point) first = PointMisfit{point, misfit};
  };
  if (!points.id_misfits.empty()) {
    const std::size_t point = points.id_misfits.front();
    consider(point, Misfit{"identifier", std::string(points.Id(point)), kIdentifierWidth});
  }
  if (const std::vector<PointMisfit>& fields = points.FieldMisfits(kind); !fields.empty()) {
    consider(fields.front().point, fields.front().misfit);
  }
  for (const auto& [row, misfit] : existing.carried_misfits) {
    if (matches.point_of_row[row] != kNoPoint) consider(matches.point_of_row[row], misfit);
  }
  return first;
}

// Writes the records of every control point, a piece at a time. Every
// field fits its columns, so each record is copied into place whole, in
// parts whose sizes the compiler knows.
template <std::size_t kFieldsWidth>
void WriteRecords(LineWriter& writer, const RecordFileKind& kind, const ExportPoints& points,
                  const ExistingRecords& existing, const Matches& matches) {
  constexpr std::size_t kTypeWidth = 2;
  constexpr std::size_t kLongest = kTypeWidth + kIdentifierWidth + kFieldsWidth + kCarriedBytes + 2;
  const std::size_t count = points.size();
  std::string piece;
  for (std::size_t first = 0; first < count; first += kPiecePoints) {
    const std::size_t last = std::min(count, first + kPiecePoints);
    piece.resize((last - first) * kLongest);
    char* out = piece.data();
    for (std::size_t point = first; point < last; ++point) {
      const PointRecord& record = points.records[point];
      std::memcpy(out, kind.record_type.data(), kTypeWidth);
      std::memcpy(out + kTypeWidth, record.id.data(), kIdentifierWidth);
      out += kTypeWidth + kIdentifierWidth;
      std::memcpy(out, record.fields.data() + kind.fields_at, kFieldsWidth);
      out += kFieldsWidth;
      if (const std::uint32_t row = matches.row_of_point[point]; kind.carries_fields && row != kNoRow) {
        std::memcpy(out, existing.carried[row].data(), kCarriedBytes);
        out += kCarriedBytes;
      }
      std::memcpy(out, "\r\n", 2);
      out += 2;
    }
    piece.resize(static_cast<std::size_t>(out - piece.data()));
    writer.WriteLines(piece);
  }
}

void WriteRecordBlock(LineWriter& writer, const RecordFileKind& kind, const ExportPoints& points,
                      const ExistingRecords& existing, const Matches& matches) {
  switch (kind.export_fields.size()) {
    case 1:
      return WriteRecords<kFieldWidth>(writer, kind, points, existing, matches);
    case 4:
      return WriteRecords<4 * kFieldWidth>(writer, kind, points, existing, matches);
    default:
      throw std::logic_error("a record kind with an unexpected number of export fields");
  }
}

}  // namespace

GeneratedFile GenerateRecordFile(const RecordFileKind& kind, ExportPoints& points,
                                 const ExistingRecords& existing,
                                 const std::filesystem::path& new_path, FileSystem& file_system,
                                 bool list_changes) {
  const Matches matches = MatchRecords(kind, points, existing);
  if (const std::optional<PointMisfit> misfit = FirstMisfit(kind, points, existing, matches)) {
    throw MisfitError(kind.record_type, points.Id(misfit->point), misfit->misfit);
  }
  GeneratedFile generated;
  generated.writer = file_system.OpenForWriting({new_path, kind.new_role});
  const std::string_view other_lines(existing.other_lines);
  generated.writer->WriteLines(other_lines.substr(0, existing.block_at));
  WriteRecordBlock(*generated.writer, kind, points, existing, matches);
  generated.writer->WriteLines(other_lines.substr(existing.block_at));
  generated.writer->Complete();
  // Exact matches pair one to one, so what is left unmatched on each side
  // is what the file gains and loses.
  ChangedIds changes;
  for (std::size_t point = 0; point < points.size(); ++point) {
    if (matches.row_of_point[point] == kNoRow) changes.added.push_back(points.Id(point));
  }
  for (std::size_t row = 0; row < existing.size(); ++row) {
    if (matches.point_of_row[row] == kNoPoint) changes.removed.push_back(existing.Id(row));
  }
  generated.report = BuildChangeReport(changes, kind.file_word);
  if (list_changes) {
    for (const std::string_view id : changes.added) generated.added.Add(id);
    for (const std::string_view id : changes.removed) generated.removed.Add(id);
  }
  return generated;
}

}  // namespace quorvane
