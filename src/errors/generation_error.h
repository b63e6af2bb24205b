#ifndef QUORVANE_ERRORS_GENERATION_ERROR_H_
#define QUORVANE_ERRORS_GENERATION_ERROR_H_

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quorvane {

// Error numbers a run can stop with.
inline constexpr int kErrorOutOfMemory = 7;
inline constexpr int kErrorCancelled = 18;         // the user stopped the run
inline constexpr int kErrorUnusableExport = 9;        // export unreadable, malformed or empty
inline constexpr int kErrorFileSystem = 75;          // open/read/write/close failed
inline constexpr int kErrorDuplicateInExport = 1001;
inline constexpr int kErrorDuplicateInFile = 1011;
inline constexpr int kErrorNoRecords = 1012;         // an existing file without records
inline constexpr int kErrorFieldDoesNotFit = 1013;   // a value too wide for its columns
inline constexpr int kErrorPathClash = 1021;         // a new path names an input

// A description built of Windows-1252 text and paths, kept apart so that a
// path can be shown in the code page or exactly as the system gave it:
//   ErrorDescription("Cannot open '").Path(path).Text("': No such file")
class ErrorDescription {
 public:
  ErrorDescription() = default;
  explicit ErrorDescription(std::string_view windows1252_text) { Text(windows1252_text); }

  ErrorDescription& Text(std::string_view windows1252_text);
  // The path with its control characters escaped (EscapeControls: \n, \r,
  // \t, others as \xNN), so that a message stays one line and no terminal
  // acts on it; backslashes stay as they are.
  ErrorDescription& Path(const std::filesystem::path& path);

  // Paths in Windows-1252, a character outside the code page as '?'.
  std::string Windows1252() const;
  // Text turned into UTF-8, C1 controls escaped; paths as the system gave
  // them (UTF-8 on Windows, the file name's own bytes elsewhere).
  std::string Utf8() const;

 private:
  struct Part {
    std::string bytes;  // Windows-1252 text, or a path's UTF-8 or native bytes, escaped
    bool is_path;
  };
  std::vector<Part> parts_;
};

// The one error that stops a run: a number and a description (Windows-1252
// text). what() is the line users see: "Error <number>: <description>". A
// note, when there is one, is a second line that tells what the run did
// before it stopped.
class GenerationError : public std::runtime_error {
 public:
  GenerationError(int number, std::string description);
  GenerationError(int number, const ErrorDescription& description);

  int number() const noexcept { return number_; }
  const std::string& description() const noexcept { return description_; }
  // The description in UTF-8 (C1 controls escaped) with each path as the
  // system gave it.
  const std::string& Utf8Description() const noexcept { return utf8_description_; }
  // The note, in Windows-1252 and in UTF-8 like the description.
  const std::string& note() const noexcept { return note_; }
  const std::string& Utf8Note() const noexcept { return utf8_note_; }

  // The same error with `note` added.
  GenerationError WithNote(const ErrorDescription& note) const;

  // The one file the error is about, when it names one: its role ("existing
  // .DAT file") and path; an empty role when none is known.
  const std::string& role() const noexcept { return role_; }
  const std::filesystem::path& path() const noexcept { return path_; }
  // The same error naming the file `path` in `role`.
  GenerationError WithFile(std::string_view role, const std::filesystem::path& path) const;

 private:
  int number_;
  std::string description_;
  std::string utf8_description_;
  std::string note_;
  std::string utf8_note_;
  std::string role_;
  std::filesystem::path path_;
};

// Every error with a fixed number and a fixed text is made here, so that
// the texts users and scripts recognise stand in one place. The file-system
// error (75) is made by FileError (io/file_system.h), which names the file.

// Where an identifier stands twice; each place has its number and text.
// (Within a run the .DAT step, which comes first, always meets a duplicate
// of the export first, so its number is 1001; the .DIS step's 1005 cannot
// occur.)
enum class DuplicateOf {
  kExport,   // 1001
  kDatFile,  // 1011
  kDisFile,  // 1011
};
// `id` is the normalized identifier, shown as it is.
GenerationError DuplicateError(DuplicateOf where, std::string_view id);

// Error 9: the export at `path` cannot be loaded, `failure` saying why (a
// phrase that follows the quoted path), or has no control points.
GenerationError UnusableExportError(const std::filesystem::path& path, std::string_view failure);
GenerationError ExportWithoutControlPointsError(const std::filesystem::path& path);

// Error 1012. `record_type` is "CP" or "WP"; `file_word` is "DAT" or "DIS";
// `path` the existing file's.
GenerationError NoRecordsError(std::string_view record_type, std::string_view file_word,
                               const std::filesystem::path& path);

// Error 1013: the `field` of the `record_type` record of control point `id`,
// `value`, does not fit its `columns` (too wide, or holding a line break).
// A value over 40 characters is shown as its first 40 and "...", with its
// length; when it is `id` itself, it is shown once.
GenerationError FieldDoesNotFitError(std::string_view record_type, std::string_view id,
                                     std::string_view field, std::string_view value,
                                     std::size_t columns);

// Error 1021: the new file `new_path` (in the role `new_role`, "new .DAT
// file" say) is the same file as `other_path`.
GenerationError PathClashError(std::string_view new_role, const std::filesystem::path& new_path,
                               std::string_view other_role, const std::filesystem::path& other_path);

// Error 75 for a report that could not be written to standard output once
// the new files `new_dat` and `new_dis` were written, with a note saying so.
GenerationError ReportNotWrittenError(std::string_view reason,
                                      const std::filesystem::path& new_dat,
                                      const std::filesystem::path& new_dis);
// The same without a note, for a run that wrote no file.
GenerationError ReportNotWrittenError(std::string_view reason);

GenerationError OutOfMemoryError();

// A thread of the run that the system would not start, `code` saying why:
// error 7 when it says memory ran out, otherwise error 75 with its reason.
GenerationError ThreadNotStartedError(const std::error_code& code);

// Error 18: the user stopped the run before it replaced any file.
GenerationError CancelledError();

}  // namespace quorvane

#endif  // QUORVANE_ERRORS_GENERATION_ERROR_H_
