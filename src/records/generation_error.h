#ifndef QUORVANE_RECORDS_GENERATION_ERROR_H_
#define QUORVANE_RECORDS_GENERATION_ERROR_H_

#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvane {

// Error numbers a run can stop with.
inline constexpr int kErrorOutOfMemory = 7;
inline constexpr int kErrorNoControlPoints = 9;      // export unusable or empty
inline constexpr int kErrorFileSystem = 75;          // open/read/write/close failed
inline constexpr int kErrorDuplicateGisForDat = 1001;
inline constexpr int kErrorDuplicateGisForDis = 1005;
inline constexpr int kErrorDuplicateInFile = 1011;
inline constexpr int kErrorNoRecords = 1012;         // an existing file without records
inline constexpr int kErrorFieldDoesNotFit = 1013;   // a value too wide for its columns
inline constexpr int kErrorPathClash = 1021;         // a new path names an input

// The one error that stops a run: a number and a description (Windows-1252
// text). what() is the line users see: "Error <number>: <description>". A
// note, when there is one, is a second line that tells what the run did
// before it stopped.
class GenerationError : public std::runtime_error {
 public:
  GenerationError(int number, std::string description);

  int number() const noexcept { return number_; }
  const std::string& description() const noexcept { return description_; }
  const std::string& note() const noexcept { return note_; }

  // The same error with `note` added.
  GenerationError WithNote(std::string note) const;

 private:
  int number_;
  std::string description_;
  std::string note_;
};

// The fixed beginnings of the duplicate errors' descriptions, which the
// identifier follows.
inline constexpr std::string_view kDuplicateInExportPrefix =
    "Duplicate Entry for CP ID found in GIS records: ";
inline constexpr std::string_view kDuplicateInDatPrefix = "Duplicate Entry for CP ID found in DAT file: ";
inline constexpr std::string_view kDuplicateInDisPrefix = "Duplicate Entry for CP ID found in DIS file: ";

// The errors whose descriptions are fixed texts that users and scripts
// recognise. `id` is a normalized identifier; `file_word` is "DAT" or "DIS".
GenerationError DuplicateInExportError(int number, std::string_view id);
// `record_type` is "CP" or "WP"; `path_text` the file's path as messages show it.
GenerationError NoRecordsError(std::string_view record_type, std::string_view file_word,
                               std::string_view path_text);
GenerationError OutOfMemoryError();

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_GENERATION_ERROR_H_
