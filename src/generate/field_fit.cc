#include "generate/field_fit.h"

#include <algorithm>

#include "records/number_format.h"

namespace quorvane {
namespace {

bool HoldsLineBreak(std::string_view value) {
  return value.find_first_of("\r\n") != std::string_view::npos;
}

// `value` with its line breaks written as \r and \n, so a message stays one line.
std::string ShownOnOneLine(std::string_view value) {
  std::string shown;
  for (const char c : value) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

bool FitsColumns(std::string_view value, std::size_t columns) {
  return value.size() <= columns && !HoldsLineBreak(value);
}

bool CheckFits(MisfitList& misfits, std::size_t position, std::string_view field,
               std::string_view value, std::size_t columns) {
  if (FitsColumns(value, columns)) return true;
  misfits.emplace_back(position, Misfit{field, std::string(value), columns});
  return false;
}

const Misfit* FindMisfit(const MisfitList& misfits, std::size_t position) {
  const auto found = std::lower_bound(
      misfits.begin(), misfits.end(), position,
      [](const std::pair<std::size_t, Misfit>& entry, std::size_t p) { return entry.first < p; });
  return found != misfits.end() && found->first == position ? &found->second : nullptr;
}

std::size_t FirstIdentifierMisfit(const KeyedCollection& gis) {
  for (std::size_t position = 1; position <= gis.Count(); ++position) {
    if (!FitsColumns(gis.Item(position), kIdentifierWidth)) return position - 1;
  }
  return gis.Count();
}

GenerationError MisfitError(std::string_view record_type, std::string_view id,
                            const Misfit& misfit) {
  const std::string where = "the " + std::string(record_type) + " record of control point " +
                            ShownOnOneLine(id);
  const std::string field = "The " + std::string(misfit.field) + " '" +
                            ShownOnOneLine(misfit.value) + "' of " + where;
  if (HoldsLineBreak(misfit.value)) {
    return GenerationError(kErrorFieldDoesNotFit,
                           field + " holds a line break, which would split the record");
  }
  return GenerationError(kErrorFieldDoesNotFit,
                         field + " is " + std::to_string(misfit.value.size()) +
                             " characters wide, wider than its " + std::to_string(misfit.columns) +
                             " columns");
}

}  // namespace quorvane
