#ifndef QUORVANE_TESTING_SCRATCH_DIRECTORY_H_
#define QUORVANE_TESTING_SCRATCH_DIRECTORY_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "testing/unique_directory.h"

namespace quorvane {

// A fresh directory under the system's temporary folder for a test's files,
// removed with everything in it when the test ends.
class ScratchDirectory {
 public:
  ScratchDirectory() : path_(CreateUniqueDirectory("quorvane-test-")) {
    if (path_.empty()) ADD_FAILURE() << "no scratch directory could be made";
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `bytes` exactly as given to a file in the directory.
  std::filesystem::path Write(std::string_view file_name, std::string_view bytes) const {
    const std::filesystem::path file = path_ / file_name;
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << file;
    return file;
  }

  // The whole contents of `file`, byte for byte; "<missing>" when absent.
  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};

}  // namespace quorvane

#endif  // QUORVANE_TESTING_SCRATCH_DIRECTORY_H_
