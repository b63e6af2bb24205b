/*
 * Builds a new record file from the export's points and the lines and fields kept from the
 * existing file. Points are first matched to existing rows by identifier, and that one match list
 * then serves the field checks, the writing and the change report. All export fields are made and
 * checked into one string before the writer is opened. The records can then be assembled by fixed
 * offsets, with no further checks.
 */
#include "generate/record_file_generator.h"

#include <algorithm>
#include <string_view>

#include "generate/carried_fields.h"
#include "generate/field_fit.h"
#include "records/change_report.h"
#include "records/number_format.h"
#include "records/reconcile.h"

namespace quorvane {
namespace {

// Control points whose records are handed to the writer at a time.
constexpr std::size_t kPiecePoints = 1 << 14;

// Appends the field `field` makes of `value`.
void AppendExportField(std::string& out, const ExportField& field, std::string_view value) {
  // `out` already holds earlier fields, so only the text from here on belongs to this one.
  const std::size_t start = out.size();
  // An outlet field is made without padding, because the comparison with "-1" below needs the bare
  // text: "-1.4" rounds to "-1" and becomes OUT, while "-1.5" gives "-2", padded afterwards to 8
  // columns.
  AppendNormalizedField(out, value, field.pattern, field.marks_outlet ? 0 : kFieldWidth);
  if (!field.marks_outlet) return;
  const std::string_view whole = std::string_view(out).substr(start);
  if (whole.find_first_not_of(' ') == std::string_view::npos || whole == "-1") {
    out.resize(start);
    out += "     OUT";
  } else if (whole.size() < kFieldWidth) {
    out.insert(start, kFieldWidth - whole.size(), ' ');
  }
}

// Finds the row by binary search, so `carried_misfits` must be sorted by row. The result points
// into `existing`, and is null when the row's carried fields all fit.
const Misfit* CarriedMisfitOf(const ExistingRecords& existing, std::size_t row) {
  const auto& misfits = existing.carried_misfits;
  const auto found = std::lower_bound(
      misfits.begin(), misfits.end(), row,
      [](const std::pair<std::size_t, Misfit>& entry, std::size_t r) { return entry.first < r; });
  return found != misfits.end() && found->first == row ? &found->second : nullptr;
}

// The fields made from the export of every control point, side by side,
// each checked in block order with the identifier before them and the
// carried fields after: every field made fits, so each point's take
// exactly 8 columns apiece.
std::string MakeExportFields(const RecordFileKind& kind, const ExportPoints& points,
                             const ExistingRecords& existing, const MatchList& matches) {
  const std::size_t count = points.table.size();
  const std::size_t width = kind.export_fields.size() * kFieldWidth;
  std::string fields;
  fields.reserve(count * width);
  for (std::size_t point = 0; point < count; ++point) {
    const std::string_view id = points.ids.Item(PositionOfPoint(point));
    // WriteRecordBlock sizes records from fixed widths and copies the identifier whole, so one
    // that is too wide would run past its place.
    if (!FitsColumns(id, kIdentifierWidth)) {
      throw MisfitError(kind.record_type, id, Misfit{"identifier", std::string(id), kIdentifierWidth});
    }
    for (const ExportField& field : kind.export_fields) {
      const std::size_t start = fields.size();
      AppendExportField(fields, field, points.table.Value(point, field.attribute));
      const std::string_view made = std::string_view(fields).substr(start);
      if (!FitsColumns(made, kFieldWidth)) {
        throw MisfitError(kind.record_type, id, Misfit{field.name, std::string(made), kFieldWidth});
      }
    }
    // Only a row that some point takes can stop the run; a misfit in an existing record that is
    // being dropped does no harm.
    if (kind.carries_fields && !matches[point].IsNone()) {
      if (const Misfit* misfit = CarriedMisfitOf(existing, matches[point].Row())) {
        throw MisfitError(kind.record_type, id, *misfit);
      }
    }
  }
  return fields;
}

// Writes the records of every control point, a piece at a time. Every
// field fits its columns (MakeExportFields), so each record has one length
// and is copied into place whole.
void WriteRecordBlock(LineWriter& writer, const RecordFileKind& kind, const ExportPoints& points,
                      const std::string& export_fields, const ExistingRecords& existing,
                      const MatchList& matches) {
  const std::size_t count = points.table.size();
  const std::size_t fields_width = kind.export_fields.size() * kFieldWidth;
  // Offset of the carried fields within a record: 2 characters of type, 6 of identifier and 8 for
  // each export field, so 16 with one such field and 40 with four.
  const std::size_t carried_at = kind.record_type.size() + kIdentifierWidth + fields_width;
  std::string piece;
  for (std::size_t first = 0; first < count; first += kPiecePoints) {
    piece.clear();
    for (std::size_t point = first; point < std::min(count, first + kPiecePoints); ++point) {
      const bool carried = kind.carries_fields && !matches[point].IsNone();
      const std::size_t start = piece.size();
      // The last 2 bytes are for CR LF. A point without a matching row gets no carried part at
      // all, so its record is shorter, not filled with spaces.
      piece.resize(start + carried_at + (carried ? kCarriedBytes : 0) + 2);
      // Taken only after the resize, which may move the buffer.
      char* out = piece.data() + start;
      out = std::copy(kind.record_type.begin(), kind.record_type.end(), out);
      const std::string_view id = points.ids.Item(PositionOfPoint(point));
      out = std::copy(id.begin(), id.end(), out);
      // Multiplying by the point's index finds its fields only because MakeExportFields let none
      // differ from 8 columns.
      out = std::copy_n(export_fields.data() + point * fields_width, fields_width, out);
      if (carried) {
        out = std::copy_n(existing.carried_fields.data() + matches[point].Row() * kCarriedBytes,
                          kCarriedBytes, out);
      }
      *out++ = '\r';
      *out = '\n';
    }
    writer.WriteLines(piece);
  }
}

}  // namespace

GeneratedFile GenerateRecordFile(const RecordFileKind& kind, const ExportPoints& points,
                                 const ExistingRecords& existing,
                                 const std::filesystem::path& new_path, FileSystem& file_system,
                                 bool list_changes) {
  const MatchList matches = ExactMatches(points.ids, existing.ids);
  // Runs before the writer is opened, so that a field that does not fit stops the step with no new
  // file begun.
  const std::string export_fields = MakeExportFields(kind, points, existing, matches);
  GeneratedFile generated;
  generated.writer = file_system.OpenForWriting({new_path, kind.new_role});
  const std::string_view other_lines(existing.other_lines);
  // `block_at` is the offset in `other_lines` at which the first record stood: the text before it
  // goes out first, then the new block, then the rest.
  generated.writer->WriteLines(other_lines.substr(0, existing.block_at));
  WriteRecordBlock(*generated.writer, kind, points, export_fields, existing, matches);
  generated.writer->WriteLines(other_lines.substr(existing.block_at));
  generated.writer->Complete();
  const Reconciled changes = Reconcile(points.ids, existing.ids, matches);
  generated.report = BuildChangeReport(changes, kind.file_word);
  if (list_changes) {
    for (const std::string_view id : changes.added) generated.added.Add(id);
    for (const std::string_view id : changes.removed) generated.removed.Add(id);
  }
  return generated;
}

}  // namespace quorvane
