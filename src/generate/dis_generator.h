#ifndef QUORVANE_GENERATE_DIS_GENERATOR_H_
#define QUORVANE_GENERATE_DIS_GENERATOR_H_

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
#include "xml/control_point_table.h"

namespace quorvane {

// The normalized identifier (columns 3-8) of one WP record of a .DIS file.
std::string ParseWPRecord(std::string_view line);

// Writes `newDisPath` as `inDisPath` with its WP records replaced by one WP
// record per control point of the export at `xmlPath`, all values from the
// export, and returns the .DIS change report. Creates `newDisPath` when it is
// missing. Throws GenerationError: 1021 when `newDisPath` names an input,
// before anything is read; 9 for an unusable export; 1005 for a duplicate
// export identifier; 1011 for a duplicate WP identifier and 1012 for a file
// without WP records, before the new file is opened; then 1013 for a value
// too wide for its columns; the file-system error for a failed file
// operation. The new file is replaced whole or not at all.
std::string GenerateDISFile(const std::filesystem::path& xmlPath,
                            const std::filesystem::path& inDisPath,
                            const std::filesystem::path& newDisPath,
                            FileSystem& file_system = RealFileSystem());

// The same, with the export already loaded: `control_points` as made by
// LoadExportTable, with at least one control point.
std::string GenerateDISFile(const ControlPointTable& control_points,
                            const std::filesystem::path& inDisPath,
                            const std::filesystem::path& newDisPath,
                            FileSystem& file_system = RealFileSystem());

// The generator in its two steps, for a run that reads the existing file
// while it loads the export.

// The identifiers of the WP records of an existing .DIS file, in file
// order, and the file's stamp when it was read.
struct ExistingWPRecords {
  KeyedCollection ids;
  FileStamp stamp;
};

// Reads the WP records of the existing .DIS file. Throws GenerationError:
// 1011 for a duplicate; 1012 when there are none; the file-system error.
// A `poll` is called every few thousand lines (see ForEachRecord).
ExistingWPRecords ReadWPRecords(const std::filesystem::path& inDisPath, FileSystem& file_system,
                                const std::function<void()>& poll = nullptr);

// Appends the four values of a control point's WP record, each normalized.
void AppendWPFields(std::string& out, std::string_view drainage_area,
                    std::string_view curve_number, std::string_view mean_precip,
                    std::string_view multiplier);

// Appends the joined WP values of a control point as a new row of `rows`,
// noting in `misfits` the leftmost that does not fit its columns.
void AddWPRow(ChunkedRows& rows, MisfitList& misfits, std::string_view drainage_area,
              std::string_view curve_number, std::string_view mean_precip,
              std::string_view multiplier);

// The joined WP values of all `control_points`, one row each, in order, and
// those that do not fit their columns.
struct WPFieldRows {
  ChunkedRows rows{1};
  MisfitList misfits;
};
WPFieldRows WPFields(const ControlPointTable& control_points);

// The error for the first field of the new WP records, in block order and
// left to right, that does not fit its columns, if any: the identifier (in
// `gis`; the first that does not fit is at `first_identifier_misfit`, see
// FirstIdentifierMisfit) or a value (`wp_misfits`, by point).
std::optional<GenerationError> FirstWPMisfit(const KeyedCollection& gis,
                                             std::size_t first_identifier_misfit,
                                             const MisfitList& wp_misfits);

// Appends the new WP records of control points first to last - 1 (from 0;
// their identifiers registered in `gis`, RegisterExportIds), as whole lines
// with CR LF: the identifier and the point's row of `wp_fields`. Ranges may
// be made in any order, on any thread.
void MakeWPRecords(const KeyedCollection& gis, const ChunkedRows& wp_fields, std::size_t first,
                   std::size_t last, std::string& out);

// Writes the new .DIS file as a copy of `inDisPath`, which must be unchanged
// since its records were read (`existing_stamp`), in which `write_block`
// writes the WP records in place of the old ones (see CopyWithRecordBlock).
void WriteNewDis(const std::filesystem::path& inDisPath, const FileStamp& existing_stamp,
                 const std::filesystem::path& newDisPath, FileSystem& file_system,
                 const std::function<void(LineWriter&)>& write_block);

}  // namespace quorvane

#endif  // QUORVANE_GENERATE_DIS_GENERATOR_H_
