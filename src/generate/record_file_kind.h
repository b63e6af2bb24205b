#ifndef QUORVANE_GENERATE_RECORD_FILE_KIND_H_
#define QUORVANE_GENERATE_RECORD_FILE_KIND_H_

#include <cstddef>
#include <span>
#include <string_view>

#include "errors/generation_error.h"
#include "records/identifier_table.h"
#include "records/number_format.h"

namespace quorvane {

// The attributes of a control point that runs read from the export: the
// columns of its table, in this order.
enum ExportAttribute : std::size_t {
  kControlPointIdAttribute,
  kNextDownAttribute,
  kDrainageAreaAttribute,
  kCurveNumberAttribute,
  kMeanPrecipAttribute,
  kMultiplierAttribute,
  kExportAttributeCount,
};
// Their names in the export, by ExportAttribute.
inline constexpr std::string_view kExportAttributeNames[kExportAttributeCount] = {
    "ControlPointID", "NextDownCP", "DrainageArea", "CurveNumber", "MeanPrecip", "Multiplier"};

// A field of a new record after its identifier, made from an export value:
// NormalizeField(value, pattern, 8), or for the downstream control point
// the outlet's "     OUT" where the value is blank or "-1".
struct ExportField {
  ExportAttribute attribute;
  std::string_view name;  // in messages
  FieldFormat format;
  bool marks_outlet;
};

// The columns a control point's export fields take in its point record:
// the .DAT file's, then the .DIS file's.
inline constexpr std::size_t kExportFieldBytes = 5 * 8;

// What tells the two kinds of record file apart; everything else about
// reading and rewriting them is the same.
struct RecordFileKind {
  std::string_view record_type;  // "CP": the first two characters of a record
  std::string_view file_word;    // "DAT", in reports and messages
  std::size_t record_bytes;      // of a record's usual line, CR LF included
  std::string_view existing_role;
  std::string_view new_role;
  DuplicateOf duplicate_in_file;
  IdentifierSide side;  // whose identifiers its records are
  std::span<const ExportField> export_fields;
  // Where its export fields start in a point's kExportFieldBytes.
  std::size_t fields_at;
  // The .DAT file's: fields 4 to 11 (columns 17-80) of a new CP record are
  // carried over from the existing record with exactly its identifier.
  bool carries_fields;
};

extern const RecordFileKind kDatFile;
extern const RecordFileKind kDisFile;

}  // namespace quorvane

#endif  // QUORVANE_GENERATE_RECORD_FILE_KIND_H_
