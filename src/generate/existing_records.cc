#include "generate/existing_records.h"

#include <optional>

#include "generate/carried_fields.h"
#include "io/line_reader.h"
#include "records/columns.h"
#include "records/number_format.h"

namespace quorvane {

bool IsRecord(std::string_view line, std::string_view record_type) {
  return Left(line, 2) == record_type;
}

namespace {

// Keeps the identifier of the record `line` and, for a kind that carries
// them, its fields; `id` is room for the identifier.
void ReadRecord(ExistingRecords& existing, const RecordFileKind& kind, std::string_view line,
                std::string& id) {
  id.clear();
  AppendNormalizedField(id, Mid(line, 3, kIdentifierWidth), kIdentifierPattern, kIdentifierWidth);
  RegisterId(existing.ids, id, kind.duplicate_in_file);
  if (!kind.carries_fields) return;
  const std::size_t start = existing.carried_fields.size();
  if (std::optional<Misfit> misfit = AppendCarriedFields(existing.carried_fields, line)) {
    // Never written unless the export asks for it, which is then an error.
    existing.carried_fields.resize(start + kCarriedBytes);
    existing.carried_misfits.emplace_back(existing.ids.Count() - 1, std::move(*misfit));
  }
}

}  // namespace

ExistingRecords ReadExistingRecords(FileSystem& file_system, const RecordFileKind& kind,
                                    const std::filesystem::path& path) {
  ExistingRecords existing;
  LineReader reader(file_system, {path, kind.existing_role});
  // Most lines of such a file are records: room for as many as could fit
  // spares growing (and rehashing) the tables several times over.
  const std::uint64_t likely_records = reader.SizeHint() / kind.record_bytes;
  existing.ids.Reserve(likely_records);
  if (kind.carries_fields) existing.carried_fields.reserve(likely_records * kCarriedBytes);
  std::string id;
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
    if (existing.ids.Count() == 0) existing.block_at = kept;
    ReadRecord(existing, kind, line, id);
    existing.other_lines.resize(kept);
  }
  reader.Close();
  if (existing.ids.Count() == 0) throw NoRecordsError(kind.record_type, kind.file_word, path);
  return existing;
}

}  // namespace quorvane
