/*
 * Checks normalized values against their record columns and builds the error for one that does not
 * fit.
 */
#include "generate/field_fit.h"

#include <algorithm>

namespace quorvane {

bool FitsColumns(std::string_view value, std::size_t columns) {
  // A value exactly `columns` wide still fits.
  return value.size() <= columns &&
         std::none_of(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; });
}

GenerationError MisfitError(std::string_view record_type, std::string_view id,
                            const Misfit& misfit) {
  return FieldDoesNotFitError(record_type, id, misfit.field, misfit.value, misfit.columns);
}

}  // namespace quorvane
