#ifndef QUORVANE_GENERATE_DAT_GENERATOR_H_
#define QUORVANE_GENERATE_DAT_GENERATOR_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generate/field_fit.h"
#include "io/file_system.h"
#include "records/chunked_rows.h"
#include "records/keyed_collection.h"
#include "records/record_position.h"
#include "xml/control_point_table.h"

namespace quorvane {

// "Carried over": a new CP record copies fields 4 to 11 (columns 17-80) from
// the existing record with exactly its identifier; they are the carried
// fields here and in the run.

// One CP record of a .DAT file: its identifier and fields 4 to 11, each
// normalized.
struct CPRecord {
  std::string id;
  std::array<std::string, 8> carried_fields;
};

CPRecord ParseCPRecord(std::string_view line);

// The downstream field written for a `NextDownCP` value: "     OUT" for the
// outlet (empty, spaces, or a number whose whole form is "-1" or empty),
// otherwise the normalized value.
std::string DownstreamField(std::string_view next_down);
// Appends DownstreamField(next_down) to `out`.
void AppendDownstreamField(std::string& out, std::string_view next_down);

// Appends fields 4 to 11 of the CP record `line`, each normalized, as
// ParseCPRecord gives them.
void AppendCarriedFields(std::string& out, std::string_view line);

// Writes `newDatPath` as `inDatPath` with its CP records replaced by one CP
// record per control point of the export at `xmlPath`: identifier and
// downstream from the export, fields 4 to 11 carried over from the existing
// record with the same identifier. Returns the .DAT change report. Creates
// `newDatPath` when it is missing. Throws GenerationError: 1021 when
// `newDatPath` names an input, before anything is read; 9 for an unusable
// export; 1001 for a duplicate export identifier, before any file is touched;
// 1011 for a duplicate CP identifier and 1012 for a file without CP records,
// before the new file is opened; then 1013 for a field too wide for its
// columns; the file-system error for a failed file operation. The new file
// is replaced whole or not at all.
std::string GenerateDATFile(const std::filesystem::path& xmlPath,
                            const std::filesystem::path& inDatPath,
                            const std::filesystem::path& newDatPath,
                            FileSystem& file_system = RealFileSystem());

// The same, with the export already loaded: `control_points` as made by
// LoadExportTable, with at least one control point.
std::string GenerateDATFile(const ControlPointTable& control_points,
                            const std::filesystem::path& inDatPath,
                            const std::filesystem::path& newDatPath,
                            FileSystem& file_system = RealFileSystem());

// The generator in its two steps, for a run that reads the existing file
// while it loads the export.

// The CP records of an existing .DAT file: identifiers in file order, the
// joined carried fields of each record in its row (RecordPosition::Row) of
// `carried_fields`, the fields too wide for their columns (by row), and the
// file's stamp when it was read.
struct ExistingCPRecords {
  // The usual size of a record's carried fields: eight of eight columns.
  static constexpr std::size_t kCarriedBytes = 64;

  KeyedCollection ids;
  // Read all over, in the export's order, when the new records are made.
  ChunkedRows carried_fields{1, ChunkedRows::kLargeChunkRowsLog2, kCarriedBytes};
  MisfitList misfits;
  FileStamp stamp;
};

// Reads the CP records of the existing .DAT file. Throws GenerationError:
// 1011 for a duplicate identifier; 1012 when there are none; the file-system
// error. A `poll` is called every few thousand lines (see ForEachRecord), an
// `on_expected` once, before the first record, with a guess from the file's
// size at how many records it holds.
ExistingCPRecords ReadCPRecords(const std::filesystem::path& inDatPath, FileSystem& file_system,
                                const std::function<void()>& poll = nullptr,
                                const std::function<void(std::size_t)>& on_expected = nullptr);

// Appends the downstream field for `next_down` as a new row of `fields`,
// noting in `misfits` when it does not fit its columns.
void AddDownstreamRow(ChunkedRows& fields, MisfitList& misfits, std::string_view next_down);

// The downstream fields of all `control_points`, one row each, in order,
// and those that do not fit their columns.
struct DownstreamFieldRows {
  ChunkedRows rows{1};
  MisfitList misfits;
};
DownstreamFieldRows DownstreamFields(const ControlPointTable& control_points);

// The error for the first field of the new CP records, in block order and
// left to right, that does not fit its columns (see field_fit.h), if any:
// the identifier (in `gis`; the first that does not fit is at
// `first_identifier_misfit`, see FirstIdentifierMisfit), the downstream
// field (`downstream_misfits`, by point) or a field carried over from record
// match_in_file[point] of `existing`.
std::optional<GenerationError> FirstCPMisfit(const KeyedCollection& gis,
                                             std::size_t first_identifier_misfit,
                                             const MisfitList& downstream_misfits,
                                             const ExistingCPRecords& existing,
                                             const MatchList& match_in_file);

// Appends the new CP records of control points first to last - 1 (from 0;
// their identifiers registered in `gis`, RegisterExportIds), as whole lines
// with CR LF. Each holds the identifier, the downstream field (the point's
// row of `downstream_fields`), and the fields carried over from record
// match_in_file[point] of `existing`, if any. Ranges may be made in any
// order, on any thread.
void MakeCPRecords(const KeyedCollection& gis, const ChunkedRows& downstream_fields,
                   const ExistingCPRecords& existing, const MatchList& match_in_file,
                   std::size_t first, std::size_t last, std::string& out);

// Writes the new .DAT file as a copy of `inDatPath`, which must be unchanged
// since its records were read (`existing_stamp`), in which `write_block`
// writes the CP records in place of the old ones (see CopyWithRecordBlock).
void WriteNewDat(const std::filesystem::path& inDatPath, const FileStamp& existing_stamp,
                 const std::filesystem::path& newDatPath, FileSystem& file_system,
                 const std::function<void(LineWriter&)>& write_block);

}  // namespace quorvane

#endif  // QUORVANE_GENERATE_DAT_GENERATOR_H_
