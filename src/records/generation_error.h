#ifndef QUORVANE_RECORDS_GENERATION_ERROR_H_
#define QUORVANE_RECORDS_GENERATION_ERROR_H_

#include <stdexcept>
#include <string>

namespace quorvane {

// Error numbers a run can stop with. The descriptions of the duplicate errors
// are fixed texts that users and scripts recognise.
inline constexpr int kErrorNoControlPoints = 9;      // export unusable or empty
inline constexpr int kErrorFileSystem = 75;          // open/read/write/close failed
inline constexpr int kErrorDuplicateGisForDat = 1001;
inline constexpr int kErrorDuplicateGisForDis = 1005;
inline constexpr int kErrorDuplicateInFile = 1011;
inline constexpr int kErrorPathClash = 1021;         // a new path names an input

// The one error that stops a run: a number and a description (Windows-1252
// text). what() is the line users see: "Error <number>: <description>".
class GenerationError : public std::runtime_error {
 public:
  GenerationError(int number, std::string description);

  int number() const noexcept { return number_; }
  const std::string& description() const noexcept { return description_; }

 private:
  int number_;
  std::string description_;
};

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_GENERATION_ERROR_H_
