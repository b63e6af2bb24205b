#ifndef QUORVANE_GENERATE_FIELD_FIT_H_
#define QUORVANE_GENERATE_FIELD_FIT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/generation_error.h"
#include "records/keyed_collection.h"

namespace quorvane {

// A field of a new record whose normalized value would not stay within its
// columns, and so would shift every later column of a fixed-column record
// (or, holding a line break, split the record in two).
struct Misfit {
  std::string_view field;  // "identifier", "downstream control point", ...
  std::string value;       // the normalized text
  std::size_t columns;
};

// Misfits by position (of a control point or a record, from 0), in
// increasing order of position, at most one (the leftmost) per position.
using MisfitList = std::vector<std::pair<std::size_t, Misfit>>;

// True when `value` is at most `columns` wide and holds no CR or LF.
bool FitsColumns(std::string_view value, std::size_t columns);

// Adds a misfit for `position` unless `value` fits its columns. Returns
// whether it fit.
bool CheckFits(MisfitList& misfits, std::size_t position, std::string_view field,
               std::string_view value, std::size_t columns);

// The misfit at `position` in `misfits`, if any.
const Misfit* FindMisfit(const MisfitList& misfits, std::size_t position);

// The first control point (from 0) whose identifier, registered in `gis`,
// does not fit its six columns; gis.Count() when all fit.
std::size_t FirstIdentifierMisfit(const KeyedCollection& gis);

// The error for `misfit` in the `record_type` record of control point `id`.
GenerationError MisfitError(std::string_view record_type, std::string_view id,
                            const Misfit& misfit);

}  // namespace quorvane

#endif  // QUORVANE_GENERATE_FIELD_FIT_H_
