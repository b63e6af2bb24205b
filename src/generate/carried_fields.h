#ifndef QUORVANE_GENERATE_CARRIED_FIELDS_H_
#define QUORVANE_GENERATE_CARRIED_FIELDS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "generate/field_fit.h"

namespace quorvane {

// Fields 4 to 11 of a CP record take columns 17-80, eight each.
inline constexpr std::size_t kCarriedFieldCount = 8;
inline constexpr std::size_t kCarriedBytes = kCarriedFieldCount * 8;

// Appends fields 4 to 11 of the CP record `line`, each normalized with its
// column's pattern to eight columns. Returns the leftmost that does not fit
// its columns, if any; then what was appended is longer than kCarriedBytes.
std::optional<Misfit> AppendCarriedFields(std::string& out, std::string_view line);

}  // namespace quorvane

#endif  // QUORVANE_GENERATE_CARRIED_FIELDS_H_
