#ifndef QUORVANE_GENERATE_RECORD_FILE_GENERATOR_H_
#define QUORVANE_GENERATE_RECORD_FILE_GENERATOR_H_

#include <filesystem>
#include <memory>
#include <string>

#include "generate/existing_records.h"
#include "generate/export_points.h"
#include "generate/identifier_list.h"
#include "generate/record_file_kind.h"
#include "io/file_system.h"

namespace quorvane {

// A new record file written beside its path, complete but not yet in its
// place, and its change report; when asked for, the identifiers of the
// report as lists too.
struct GeneratedFile {
  std::unique_ptr<LineWriter> writer;
  std::string report;
  IdentifierList added;
  IdentifierList removed;
};

// One generator's step: the new file of `kind` at `new_path`, a copy of
// `existing` in which one record per control point of `points`, in the
// export's order, stands where the first record stood. A record holds the
// identifier, the fields made from the export (kind.export_fields) and, for
// a kind that carries fields, those of the existing record with exactly its
// identifier. Registers the existing file's identifiers in points.table,
// once per kind. Throws GenerationError: 1011 at the first identifier of
// `existing` seen before in it, letter case ignored; 1013 for the first
// field, in block order and left to right, too wide for its columns, before
// the new file is made; the file-system error. Nothing is put in place here:
// the caller commits the writer. With `list_changes`, `added` and `removed`
// are set.
GeneratedFile GenerateRecordFile(const RecordFileKind& kind, ExportPoints& points,
                                 const ExistingRecords& existing,
                                 const std::filesystem::path& new_path, FileSystem& file_system,
                                 bool list_changes = false);

// The .DAT and .DIS generators.
inline GeneratedFile GenerateDATFile(ExportPoints& points, const ExistingRecords& existing,
                                     const std::filesystem::path& new_dat_path,
                                     FileSystem& file_system, bool list_changes = false) {
  return GenerateRecordFile(kDatFile, points, existing, new_dat_path, file_system, list_changes);
}
inline GeneratedFile GenerateDISFile(ExportPoints& points, const ExistingRecords& existing,
                                     const std::filesystem::path& new_dis_path,
                                     FileSystem& file_system, bool list_changes = false) {
  return GenerateRecordFile(kDisFile, points, existing, new_dis_path, file_system, list_changes);
}

}  // namespace quorvane

#endif  // QUORVANE_GENERATE_RECORD_FILE_GENERATOR_H_
