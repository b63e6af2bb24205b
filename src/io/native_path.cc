/*
 * Copies a path's UTF-8 form from char8_t units into a std::string.
 */
#include "io/native_path.h"

namespace quorvane {

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace quorvane
