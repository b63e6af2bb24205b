/*
 * Gives tests a FILE* to write to and reads everything back from the same temporary file.
 */
#ifndef QUORVANE_TESTING_CAPTURED_STREAM_H_
#define QUORVANE_TESTING_CAPTURED_STREAM_H_

#include <cstdio>
#include <string>

namespace quorvane {

// A temporary stream whose contents a test can read back.
class CapturedStream {
 public:
  CapturedStream() : file_(std::tmpfile()) {}
  ~CapturedStream() { std::fclose(file_); }
  // A copy would close the same stream twice.
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  std::FILE* get() const { return file_; }
  std::string Contents() const {
    // C requires repositioning between writing and reading; reading to the end then leaves later
    // writes appending.
    std::rewind(file_);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) text.append(buffer, n);
    return text;
  }

 private:
  std::FILE* file_;
};

}  // namespace quorvane

#endif  // QUORVANE_TESTING_CAPTURED_STREAM_H_
