#ifndef QUORVANE_TESTING_UNIQUE_DIRECTORY_H_
#define QUORVANE_TESTING_UNIQUE_DIRECTORY_H_

#include <filesystem>
#include <random>
#include <string>
#include <string_view>

namespace quorvane {

// Creates a new, empty directory under the system's temporary folder whose
// name starts with `prefix`; returns the empty path when none could be made.
inline std::filesystem::path CreateUniqueDirectory(std::string_view prefix) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 (std::string(prefix) + std::to_string(random()) +
                                  std::to_string(random()));
    if (std::filesystem::create_directory(path)) return path;
  }
  return {};
}

}  // namespace quorvane

#endif  // QUORVANE_TESTING_UNIQUE_DIRECTORY_H_
