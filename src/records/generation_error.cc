/*
 * Builds the errors that stop a run and keeps each description in two forms, Windows-1252 and
 * UTF-8. ErrorDescription collects text and paths as separate parts, and each rendering converts
 * only the parts that are not yet in its encoding. GenerationError renders both forms at
 * construction, so reading them later converts nothing.
 */
#include "records/generation_error.h"

#include <utility>

#include "records/utf8_from_windows1252.h"
#include "records/windows1252_from_utf8.h"

namespace quorvane {

ErrorDescription& ErrorDescription::Text(std::string_view windows1252_text) {
  parts_.push_back(Part{std::string(windows1252_text), false});
  return *this;
}

ErrorDescription& ErrorDescription::Path(const std::filesystem::path& path) {
  // On POSIX systems u8string() hands back the name's bytes unchanged.
  const std::u8string utf8 = path.u8string();
  parts_.push_back(Part{std::string(utf8.begin(), utf8.end()), true});
  return *this;
}

std::string ErrorDescription::Windows1252() const {
  std::string text;
  for (const Part& part : parts_) {
    if (part.is_path) {
      AppendWindows1252FromUtf8(text, part.bytes);
    } else {
      text += part.bytes;
    }
  }
  return text;
}

std::string ErrorDescription::Utf8() const {
  std::string text;
  // Path bytes pass through even when they are not valid UTF-8: a byte E9 becomes C3 A9 in text
  // but stays E9 in a POSIX file name.
  for (const Part& part : parts_) text += part.is_path ? part.bytes : Utf8FromWindows1252(part.bytes);
  return text;
}

// The base class reads `description` before the member takes it by move, and the UTF-8 form is
// made from the member, which must therefore be declared first.
GenerationError::GenerationError(int number, std::string description)
    : std::runtime_error("Error " + std::to_string(number) + ": " + description),
      number_(number),
      description_(std::move(description)),
      utf8_description_(Utf8FromWindows1252(description_)) {}

GenerationError::GenerationError(int number, const ErrorDescription& description)
    : GenerationError(number, description.Windows1252()) {
  // Replaces the form the delegated constructor derived from Windows-1252, where a path character
  // outside the code page is already '?'.
  utf8_description_ = description.Utf8();
}

// Works on a copy whose number, description and what() stay the same; the note is held beside
// them, not appended.
GenerationError GenerationError::WithNote(const ErrorDescription& note) const {
  GenerationError noted = *this;
  noted.note_ = note.Windows1252();
  noted.utf8_note_ = note.Utf8();
  return noted;
}

GenerationError DuplicateInExportError(int number, std::string_view id) {
  return GenerationError(number, std::string(kDuplicateInExportPrefix) + std::string(id));
}

GenerationError NoRecordsError(std::string_view record_type, std::string_view file_word,
                               const std::filesystem::path& path) {
  return GenerationError(kErrorNoRecords,
                         ErrorDescription("No " + std::string(record_type) + " records found in " +
                                          std::string(file_word) + " file: ")
                             .Path(path));
}

GenerationError OutOfMemoryError() { return GenerationError(kErrorOutOfMemory, "Out of memory"); }

}  // namespace quorvane
