#include "records/generation_error.h"

#include <utility>

namespace quorvane {

GenerationError::GenerationError(int number, std::string description)
    : std::runtime_error("Error " + std::to_string(number) + ": " + description),
      number_(number),
      description_(std::move(description)) {}

}  // namespace quorvane
