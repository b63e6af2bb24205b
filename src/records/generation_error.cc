#include "records/generation_error.h"

#include <utility>

namespace quorvane {

GenerationError::GenerationError(int number, std::string description)
    : std::runtime_error("Error " + std::to_string(number) + ": " + description),
      number_(number),
      description_(std::move(description)) {}

GenerationError GenerationError::WithNote(std::string note) const {
  GenerationError noted = *this;
  noted.note_ = std::move(note);
  return noted;
}

GenerationError DuplicateInExportError(int number, std::string_view id) {
  return GenerationError(number, std::string(kDuplicateInExportPrefix) + std::string(id));
}

GenerationError NoRecordsError(std::string_view record_type, std::string_view file_word,
                               std::string_view path_text) {
  return GenerationError(kErrorNoRecords, "No " + std::string(record_type) + " records found in " +
                                              std::string(file_word) +
                                              " file: " + std::string(path_text));
}

GenerationError OutOfMemoryError() { return GenerationError(kErrorOutOfMemory, "Out of memory"); }

}  // namespace quorvane
