#ifndef QUORVANE_FUZZ_FUZZ_FILES_H_
#define QUORVANE_FUZZ_FUZZ_FILES_H_

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "testing/unique_directory.h"

namespace quorvane::fuzz {

// One directory per fuzzing process for the files the engine reads and
// writes, so parallel fuzzers never share files. Removed at exit.
class ProcessDirectory {
 public:
  static const std::filesystem::path& Path() {
    static ProcessDirectory directory;
    return directory.path_;
  }

 private:
  ProcessDirectory() : path_(CreateUniqueDirectory("quorvane-fuzz-")) {
    if (path_.empty()) {
      std::fputs("no directory for the fuzzer's files could be made\n", stderr);
      std::abort();
    }
  }
  ~ProcessDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
    std::abort();
  }
}

// The whole file; `missing` when it cannot be opened.
inline std::string ReadBytes(const std::filesystem::path& file, std::string_view missing = "") {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::string(missing);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Stops the process so that libFuzzer (or the replay) reports the input.
[[noreturn]] inline void Fail(std::string_view what) {
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace quorvane::fuzz

#endif  // QUORVANE_FUZZ_FUZZ_FILES_H_
