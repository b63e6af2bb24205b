#ifndef QUORVANE_GENERATE_FIELD_FIT_H_
#define QUORVANE_GENERATE_FIELD_FIT_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/generation_error.h"

namespace quorvane {

// A field of a new record whose normalized value would not stay within its
// columns, and so would shift every later column of a fixed-column record
// (or, holding a line break, split the record in two).
struct Misfit {
  std::string_view field;  // "identifier", "downstream control point", ...
  std::string value;       // the normalized text
  std::size_t columns;
};

// Values kept beside fixed-size records, by the index of their record, in
// order: the rare ones that do not fit the records' columns.
using WideValues = std::vector<std::pair<std::size_t, std::string>>;

// The value of record `index` in `values`, if it has one.
const std::string* FindWideValue(const WideValues& values, std::size_t index);

// Writes NormalizeField(value, kIdentifierPattern, kIdentifierWidth) to
// `id` and returns nothing when it is six bytes, as it nearly always is;
// otherwise fills `id` with spaces and returns the normalized text.
std::optional<std::string> WriteIdentifier(std::string_view value, std::array<char, 6>& id);

// True when a value from the export is at most `columns` wide and holds no
// CR or LF.
bool FitsColumns(std::string_view value, std::size_t columns);

// The error for `misfit` in the `record_type` record of control point `id`.
GenerationError MisfitError(std::string_view record_type, std::string_view id,
                            const Misfit& misfit);

}  // namespace quorvane

#endif  // QUORVANE_GENERATE_FIELD_FIT_H_
