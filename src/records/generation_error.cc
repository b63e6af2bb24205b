#include "records/generation_error.h"

#include <utility>

namespace quorvane {

namespace {

std::string ErrorLine(int number, const std::string& description) {
  std::string line = "Error ";
  line.append(std::to_string(number)).append(": ").append(description);
  return line;
}

}  // namespace

GenerationError::GenerationError(int number, std::string description)
    : std::runtime_error(ErrorLine(number, description)),
      number_(number),
      description_(std::move(description)) {}

}  // namespace quorvane
