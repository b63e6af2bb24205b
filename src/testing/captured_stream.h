#ifndef QUORVANE_TESTING_CAPTURED_STREAM_H_
#define QUORVANE_TESTING_CAPTURED_STREAM_H_

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace quorvane {

// A new, empty read-write stream whose file goes when it is closed; null on
// failure. Windows' tmpfile names its file from the clock and makes it only
// later, so test programs started side by side may draw one name and one
// of them gets none: there the name is made by the system's call that
// creates the file at once under a name nobody else holds.
inline std::FILE* NewScratchStream() {
#ifdef _WIN32
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"qcs", 0, name) == 0) {
    return nullptr;
  }
  std::FILE* file = _wfopen(name, L"w+bD");  // D: removed once closed
  if (file == nullptr) DeleteFileW(name);
  return file;
#else
  return std::tmpfile();
#endif
}

// A temporary stream whose contents a test can read back.
class CapturedStream {
 public:
  CapturedStream() : file_(NewScratchStream()) {}
  ~CapturedStream() { std::fclose(file_); }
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
