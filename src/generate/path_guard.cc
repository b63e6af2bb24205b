#include "generate/path_guard.h"

#include <string>
#include <system_error>

#include "io/native_file.h"
#include "records/generation_error.h"

namespace quorvane {
namespace {

// Absolute and lexically normal, without a trailing separator: "in.dat/" and
// "in.dat/x/.." name in.dat as surely as "in.dat" does.
std::filesystem::path LexicalForm(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  std::filesystem::path normal = (error ? path : absolute).lexically_normal();
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return normal;
}

}  // namespace

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.empty() || b.empty()) return false;
  if (LexicalForm(a) == LexicalForm(b)) return true;
  std::error_code error;
  const bool equivalent = std::filesystem::equivalent(a, b, error);
  return !error && equivalent;
}

void GuardNewPath(const NamedFile& new_file, std::initializer_list<NamedFile> others) {
  for (const NamedFile& other : others) {
    if (SameFile(new_file.path, other.path)) {
      throw GenerationError(kErrorPathClash,
                            "The " + std::string(new_file.role) + " '" + PathText(new_file.path) +
                                "' is the same file as the " + std::string(other.role) + " '" +
                                PathText(other.path) + "'; choose another path for the " +
                                std::string(new_file.role));
    }
  }
}

}  // namespace quorvane
