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
  while (reader.ReadLine(line)) {
    if (!IsRecord(line, kind.record_type)) {
      existing.other_lines.append(line).append("\r\n");
      continue;
    }
    if (existing.ids.Count() == 0) existing.block_at = existing.other_lines.size();
    id.clear();
    AppendNormalizedField(id, Mid(line, 3, kIdentifierWidth), kIdentifierPattern, kIdentifierWidth);
    RegisterId(existing.ids, id, kind.duplicate_in_file);
    if (!kind.carries_fields) continue;
    const std::size_t start = existing.carried_fields.size();
    if (std::optional<Misfit> misfit = AppendCarriedFields(existing.carried_fields, line)) {
      // Never written unless the export asks for it, which is then an error.
      existing.carried_fields.resize(start + kCarriedBytes);
      existing.carried_misfits.emplace_back(existing.ids.Count() - 1, std::move(*misfit));
    }
  }
  reader.Close();
  if (existing.ids.Count() == 0) throw NoRecordsError(kind.record_type, kind.file_word, path);
  return existing;
}

}  // namespace quorvane
