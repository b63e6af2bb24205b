#ifndef QUORVANE_GENERATE_EXISTING_RECORDS_H_
#define QUORVANE_GENERATE_EXISTING_RECORDS_H_

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "generate/carried_fields.h"
#include "generate/field_fit.h"
#include "generate/record_file_kind.h"
#include "io/file_system.h"
#include "records/identifier_table.h"

namespace quorvane {

// True when `line` is a record of `record_type` ("CP", "WP"): its first two
// characters, letter case included.
bool IsRecord(std::string_view line, std::string_view record_type);

// All a run keeps of an existing record file, read once: the new file is
// made from this alone, so it is always one version of the file. Records
// are counted by row, from 0, in file order.
struct ExistingRecords {
  // Every line that is not a record, in order, each with CR LF.
  std::string other_lines;
  // Where in `other_lines` the new record block goes: where the first
  // record stood.
  std::size_t block_at = 0;
  // The normalized identifier of each record; spaces for one that is not
  // six bytes, which `wide_ids` holds by row, in order.
  std::vector<IdentifierBytes> ids;
  WideValues wide_ids;
  // With carried fields only: each record's fields 4 to 11, and those too
  // wide for their columns (spaces in `carried`) by row, in order.
  std::vector<CarriedFields> carried;
  std::vector<std::pair<std::size_t, Misfit>> carried_misfits;

  std::size_t size() const noexcept { return ids.size(); }
  std::string_view Id(std::size_t row) const;
};

// Reads the existing file of `kind` at `path` through `file_system`, each
// line handled as it is read. Throws GenerationError: the file-system
// error; 1012 when the file has no records. Duplicates are the generator's
// to find, with the run's identifier table.
ExistingRecords ReadExistingRecords(FileSystem& file_system, const RecordFileKind& kind,
                                    const std::filesystem::path& path);

}  // namespace quorvane

#endif  // QUORVANE_GENERATE_EXISTING_RECORDS_H_
