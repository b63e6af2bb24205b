#include "generate/existing_records.h"

#include <algorithm>

#include "io/line_reader.h"
#include "records/columns.h"
#include "records/number_format.h"

namespace quorvane {

bool IsRecord(std::string_view line, std::string_view record_type) {
  return Left(line, 2) == record_type;
}

std::string_view ExistingRecords::Id(std::size_t row) const {
  if (const std::string* wide = FindWideValue(wide_ids, row)) return *wide;
  return std::string_view(ids[row].data(), ids[row].size());
}

namespace {

// Keeps the identifier of the record `line` and, for a kind that carries
// them, its fields.
void ReadRecord(ExistingRecords& existing, const RecordFileKind& kind, std::string_view line) {
  const std::size_t row = existing.ids.size();
  if (std::optional<std::string> wide = WriteIdentifier(Mid(line, 3, kIdentifierWidth),
                                                       existing.ids.emplace_back())) {
    existing.wide_ids.emplace_back(row, std::move(*wide));
  }
  if (!kind.carries_fields) return;
  if (std::optional<Misfit> misfit = WriteCarriedFields(line, existing.carried.emplace_back())) {
    // Never written unless the export asks for it, which is then an error.
    existing.carried_misfits.emplace_back(row, std::move(*misfit));
  }
}

}  // namespace

ExistingRecords ReadExistingRecords(FileSystem& file_system, const RecordFileKind& kind,
                                    const std::filesystem::path& path) {
  ExistingRecords existing;
  LineReader reader(file_system, {path, kind.existing_role});
  // Most lines of such a file are records: room for as many as could fit
  // spares growing the vectors several times over.
  const std::uint64_t likely_records = reader.SizeHint() / kind.record_bytes;
  existing.ids.reserve(likely_records);
  if (kind.carries_fields) existing.carried.reserve(likely_records);
  std::string_view line;
  // A line longer than the reader's buffer is gathered at the end of
  // other_lines, beyond `kept`: a line that is not a record stays there, a
  // record is cut off once read, so that either is held once.
  std::size_t kept = 0;
  while (reader.ReadLine(line, existing.other_lines)) {
    if (!IsRecord(line, kind.record_type)) {
      if (existing.other_lines.size() == kept) existing.other_lines.append(line);
      kept = existing.other_lines.append("\r\n").size();
      continue;
    }
    if (existing.ids.empty()) existing.block_at = kept;
    ReadRecord(existing, kind, line);
    existing.other_lines.resize(kept);
  }
  reader.Close();
  if (existing.ids.empty()) throw NoRecordsError(kind.record_type, kind.file_word, path);
  return existing;
}

}  // namespace quorvane
