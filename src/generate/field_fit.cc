/*
 * Keeps values inside the fixed columns of a record: an identifier that is not six bytes is handed
 * back as text, to be found again by record index, and other values are tested for width and line
 * breaks.
 */
#include "generate/field_fit.h"

#include <algorithm>

#include "records/number_format.h"

namespace quorvane {

std::optional<std::string> WriteIdentifier(std::string_view value, std::array<char, 6>& id) {
  static constexpr FieldFormat kIdentifierFormat(kIdentifierPattern, kIdentifierWidth);
  if (kIdentifierFormat.WriteColumns(value, id.data())) return std::nullopt;
  id.fill(' ');
  std::string wide;
  kIdentifierFormat.Append(wide, value);
  return wide;
}

const std::string* FindWideValue(const WideValues& values, std::size_t index) {
  // The binary search needs ascending indexes. With entries for 3 and 9, index 5 lands on 9, so
  // equality is checked before returning.
  const auto found = std::lower_bound(
      values.begin(), values.end(), index,
      [](const std::pair<std::size_t, std::string>& entry, std::size_t i) { return entry.first < i; });
  return found != values.end() && found->first == index ? &found->second : nullptr;
}

bool FitsColumns(std::string_view value, std::size_t columns) {
  // Width counts bytes, and an empty value fits.
  return value.size() <= columns &&
         std::none_of(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; });
}

GenerationError MisfitError(std::string_view record_type, std::string_view id,
                            const Misfit& misfit) {
  return FieldDoesNotFitError(record_type, id, misfit.field, misfit.value, misfit.columns);
}

}  // namespace quorvane
