/*
 * Builds the errors that stop a run, each kept in two forms: Windows-1252 for what() and
 * description(), and UTF-8. An ErrorDescription gathers text and path parts in order and is
 * rendered once per form, because a name reduced to Windows-1252 cannot be turned back.
 * GenerationError stores the finished strings, so reading them converts nothing. The functions
 * further down fix numbers and wording, and some chain WithFile or WithNote onto the new error to
 * attach a file or a second line.
 */
#include "errors/generation_error.h"

#include <stdexcept>
#include <utility>

#include "text/escaped_controls.h"
#include "text/utf8_from_windows1252.h"
#include "text/windows1252_from_utf8.h"

namespace quorvane {

// Copies the bytes, so the view need not outlive the call. Conversion waits for the rendering;
// unlike a path, text is not escaped, so its line breaks stay.
ErrorDescription& ErrorDescription::Text(std::string_view windows1252_text) {
  parts_.push_back(Part{std::string(windows1252_text), false});
  return *this;
}

ErrorDescription& ErrorDescription::Path(const std::filesystem::path& path) {
  // On POSIX systems u8string() hands back the name's bytes unchanged.
  const std::u8string utf8 = path.u8string();
  // Escaping happens here, once, so both renderings show the same escapes.
  parts_.push_back(
      Part{EscapeControls(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size())),
           true});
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
  // The reverse of Windows1252(): here the text is converted (byte E9 becomes C3 A9) and the path
  // goes out as stored.
  for (const Part& part : parts_) text += part.is_path ? part.bytes : Utf8FromWindows1252(part.bytes);
  return text;
}

// The order matters: the base class copies `description` before it is moved from, and the UTF-8
// form is made from the member `description_`, which is declared, and so set, before it.
GenerationError::GenerationError(int number, std::string description)
    : std::runtime_error("Error " + std::to_string(number) + ": " + description),
      number_(number),
      description_(std::move(description)),
      utf8_description_(Utf8FromWindows1252(description_)) {}

GenerationError::GenerationError(int number, const ErrorDescription& description)
    : GenerationError(number, description.Windows1252()) {
  // Replaces what the other constructor derived from the Windows-1252 text, in which characters of
  // a path may already be '?'.
  utf8_description_ = description.Utf8();
}

// Works on a copy and leaves what() as it was; a second call replaces the first note.
GenerationError GenerationError::WithNote(const ErrorDescription& note) const {
  GenerationError noted = *this;
  noted.note_ = note.Windows1252();
  noted.utf8_note_ = note.Utf8();
  return noted;
}

GenerationError GenerationError::WithFile(std::string_view role,
                                          const std::filesystem::path& path) const {
  GenerationError named = *this;
  named.role_ = std::string(role);
  named.path_ = path;
  return named;
}

namespace {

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

// A value longer than this is shown cut, so that a huge one stays readable.
constexpr std::size_t kShownValueLength = 40;

// `value` on one line, cut after kShownValueLength characters with "...".
std::string ShownValue(std::string_view value) {
  // The cut comes before the escaping, so the limit counts the value's own characters and no
  // escape is split: a line feed followed by 50 letters shows as \n, 39 letters and "...".
  if (value.size() <= kShownValueLength) return ShownOnOneLine(value);
  return ShownOnOneLine(value.substr(0, kShownValueLength)) + "...";
}

}  // namespace

GenerationError DuplicateError(DuplicateOf where, std::string_view id) {
  const auto error = [id](int number, std::string_view prefix) {
    return GenerationError(number, std::string(prefix) + std::string(id));
  };
  constexpr std::string_view kInExport = "Duplicate Entry for CP ID found in GIS records: ";
  switch (where) {
    case DuplicateOf::kExport:
      return error(kErrorDuplicateInExport, kInExport);
    case DuplicateOf::kDatFile:
      return error(kErrorDuplicateInFile, "Duplicate Entry for CP ID found in DAT file: ");
    case DuplicateOf::kDisFile:
      return error(kErrorDuplicateInFile, "Duplicate Entry for CP ID found in DIS file: ");
  }
  // Reached only by a value that is none of the enumerators.
  throw std::logic_error("a duplicate in an unknown place");
}

// `failure` follows the closing quote and a space, so it has to read on from there, as "has no
// ControlPoint elements" does.
GenerationError UnusableExportError(const std::filesystem::path& path, std::string_view failure) {
  return GenerationError(kErrorUnusableExport, ErrorDescription("The XML export '")
                                                    .Path(path)
                                                    .Text("' " + std::string(failure)))
      .WithFile("XML export", path);
}

GenerationError ExportWithoutControlPointsError(const std::filesystem::path& path) {
  return UnusableExportError(path, "has no ControlPoint elements");
}

GenerationError NoRecordsError(std::string_view record_type, std::string_view file_word,
                               const std::filesystem::path& path) {
  return GenerationError(kErrorNoRecords,
                         ErrorDescription("No " + std::string(record_type) + " records found in " +
                                          std::string(file_word) + " file: ")
                             .Path(path))
      .WithFile("existing ." + std::string(file_word) + " file", path);
}

// Only words the message: the caller must already have found that the value does not fit, as the
// width is not compared with `columns` here.
GenerationError FieldDoesNotFitError(std::string_view record_type, std::string_view id,
                                     std::string_view field, std::string_view value,
                                     std::size_t columns) {
  const bool cut = value.size() > kShownValueLength;
  const bool holds_line_break = value.find_first_of("\r\n") != std::string_view::npos;
  const std::string length = std::to_string(value.size());
  std::string subject = "The " + std::string(field) + " '" + ShownValue(value) + "'";
  // A cut value's length is said once: here, or as the width it is too wide by.
  if (cut && holds_line_break) subject += " (" + length + " characters)";
  // An identifier of 40 characters or fewer takes the other branch and is named twice, as the
  // value and as the control point.
  if (cut && id == value) {
    // The identifier itself: shown once, not again as the control point's.
    subject += " of a " + std::string(record_type) + " record";
  } else {
    subject += " of the " + std::string(record_type) + " record of control point " + ShownValue(id);
  }
  // A line break is reported ahead of the width: "1\r\n" would fit 8 columns but still split the
  // record.
  if (holds_line_break) {
    return GenerationError(kErrorFieldDoesNotFit,
                           subject + " holds a line break, which would split the record");
  }
  return GenerationError(kErrorFieldDoesNotFit, subject + " is " + length +
                                                    " characters wide, wider than its " +
                                                    std::to_string(columns) + " columns");
}

// The caller decides that the paths clash. No WithFile here: two files are involved, so role()
// stays empty.
GenerationError PathClashError(std::string_view new_role, const std::filesystem::path& new_path,
                               std::string_view other_role, const std::filesystem::path& other_path) {
  return GenerationError(kErrorPathClash,
                         ErrorDescription("The " + std::string(new_role) + " '")
                             .Path(new_path)
                             .Text("' is the same file as the " + std::string(other_role) + " '")
                             .Path(other_path)
                             .Text("'; choose another path for the " + std::string(new_role)));
}

GenerationError ReportNotWrittenError(std::string_view reason,
                                      const std::filesystem::path& new_dat,
                                      const std::filesystem::path& new_dis) {
  // Number and description match the variant without a note; only the note tells that both files
  // exist.
  return ReportNotWrittenError(reason).WithNote(ErrorDescription("The new .DAT file '")
                    .Path(new_dat)
                    .Text("' and the new .DIS file '")
                    .Path(new_dis)
                    .Text("' were written."));
}

GenerationError ReportNotWrittenError(std::string_view reason) {
  return GenerationError(kErrorFileSystem,
                         "Cannot write the report to standard output: " + std::string(reason));
}

GenerationError OutOfMemoryError() { return GenerationError(kErrorOutOfMemory, "Out of memory"); }

GenerationError ThreadNotStartedError(const std::error_code& code) {
  // Comparing with std::errc goes by the portable condition, so a system's own code for the same
  // state matches too.
  if (code == std::errc::not_enough_memory) return OutOfMemoryError();
  std::string description = "Cannot start a thread of the run: " + code.message();
  // The system says so at a limit on processes or threads, and also when
  // no room is left for a thread's stack.
  if (code == std::errc::resource_unavailable_try_again) {
    description += " (a limit on processes and threads, or on memory for their stacks, was reached)";
  }
  return GenerationError(kErrorFileSystem, description);
}

GenerationError CancelledError() {
  return GenerationError(kErrorCancelled, "Cancelled; no file was replaced");
}

}  // namespace quorvane
