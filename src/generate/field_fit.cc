#include "generate/field_fit.h"

#include <algorithm>

#include "records/number_format.h"

namespace quorvane {
namespace {

bool HoldsLineBreak(std::string_view value) {
  // A plain loop: fields are a few bytes, too short for a search to pay.
  return std::any_of(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; });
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
  for (std::size_t point = 0; point < gis.Count(); ++point) {
    if (!FitsColumns(gis.Item(PositionOfPoint(point)), kIdentifierWidth)) return point;
  }
  return gis.Count();
}

GenerationError MisfitError(std::string_view record_type, std::string_view id,
                            const Misfit& misfit) {
  return FieldDoesNotFitError(record_type, id, misfit.field, misfit.value, misfit.columns);
}

}  // namespace quorvane
