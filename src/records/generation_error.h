#ifndef QUORVANE_RECORDS_GENERATION_ERROR_H_
#define QUORVANE_RECORDS_GENERATION_ERROR_H_

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// Error numbers a run can stop with. The descriptions of the duplicate errors
// are fixed texts that users and scripts recognise.
inline constexpr int kErrorNoControlPoints = 9;      // export unusable or empty
inline constexpr int kErrorFileSystem = 75;          // open/read/write/close failed
inline constexpr int kErrorDuplicateGisForDat = 1001;
inline constexpr int kErrorDuplicateGisForDis = 1005;
inline constexpr int kErrorDuplicateInFile = 1011;
inline constexpr int kErrorPathClash = 1021;         // a new path names an input

// A description built of Windows-1252 text and paths, kept apart so that a
// path can be shown in the code page or exactly as the system gave it:
//   ErrorDescription("Cannot open '").Path(path).Text("': No such file")
class ErrorDescription {
 public:
  ErrorDescription() = default;
  explicit ErrorDescription(std::string_view windows1252_text) { Text(windows1252_text); }

  ErrorDescription& Text(std::string_view windows1252_text);
  ErrorDescription& Path(const std::filesystem::path& path);

  // Paths in Windows-1252, a character outside the code page as '?'.
  std::string Windows1252() const;
  // Text turned into UTF-8; paths as the system gave them (UTF-8 on
  // Windows, the file name's own bytes elsewhere).
  std::string Utf8() const;

 private:
  struct Part {
    std::string bytes;  // Windows-1252 text, or a path's UTF-8 or native bytes
    bool is_path;
  };
  std::vector<Part> parts_;
};

// The one error that stops a run: a number and a description (Windows-1252
// text). what() is the line users see: "Error <number>: <description>".
class GenerationError : public std::runtime_error {
 public:
  GenerationError(int number, std::string description);
  GenerationError(int number, const ErrorDescription& description);

  int number() const noexcept { return number_; }
  const std::string& description() const noexcept { return description_; }
  // The description in UTF-8 with each path as the system gave it.
  const std::string& Utf8Description() const noexcept { return utf8_description_; }

 private:
  int number_;
  std::string description_;
  std::string utf8_description_;
};

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_GENERATION_ERROR_H_
