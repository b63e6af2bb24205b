#ifndef QUORVANE_GENERATE_CARRIED_FIELDS_H_
#define QUORVANE_GENERATE_CARRIED_FIELDS_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "generate/field_fit.h"

namespace quorvane {

// Fields 4 to 11 of a CP record take columns 17-80, eight each.
inline constexpr std::size_t kCarriedFieldCount = 8;
inline constexpr std::size_t kCarriedBytes = kCarriedFieldCount * 8;
using CarriedFields = std::array<char, kCarriedBytes>;

// Writes fields 4 to 11 of the CP record `line` to `fields`, each normalized
// with its column's pattern to eight columns. Returns the leftmost that does
// not fit its columns, if any; `fields` then holds spaces for each such one.
std::optional<Misfit> WriteCarriedFields(std::string_view line, CarriedFields& fields);

}  // namespace quorvane

#endif  // QUORVANE_GENERATE_CARRIED_FIELDS_H_
