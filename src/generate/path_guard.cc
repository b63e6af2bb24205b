#include "generate/path_guard.h"

#include <string>
#include <system_error>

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

// Where `path` leads once its links are followed, including a link at its
// end whose target does not exist yet: writing through that link creates the
// target, so a new path may name the other new file before either exists.
// Empty when the path cannot be resolved.
std::filesystem::path ResolvedForm(const std::filesystem::path& path) {
  constexpr int kMostLinks = 40;  // as the system allows; also stops a loop
  std::error_code error;
  std::filesystem::path current = std::filesystem::absolute(path, error);
  for (int link = 0; !error && link < kMostLinks; ++link) {
    // Follows every link of the part that exists; leaves a dangling last link.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(current, error);
    if (error) break;
    const std::filesystem::file_status status = std::filesystem::symlink_status(resolved, error);
    if (status.type() == std::filesystem::file_type::not_found) return resolved;
    if (error) break;
    if (!std::filesystem::is_symlink(status)) return resolved;
    const std::filesystem::path target = std::filesystem::read_symlink(resolved, error);
    current = target.is_absolute() ? target : resolved.parent_path() / target;
  }
  return {};
}

}  // namespace

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.empty() || b.empty()) return false;
  if (LexicalForm(a) == LexicalForm(b)) return true;
  std::error_code error;
  const bool equivalent = std::filesystem::equivalent(a, b, error);
  if (!error && equivalent) return true;
  const std::filesystem::path resolved_a = ResolvedForm(a);
  return !resolved_a.empty() && resolved_a == ResolvedForm(b);
}

void GuardNewPath(const NamedFile& new_file, std::initializer_list<NamedFile> others) {
  for (const NamedFile& other : others) {
    if (SameFile(new_file.path, other.path)) {
      throw PathClashError(new_file.role, new_file.path, other.role, other.path);
    }
  }
}

}  // namespace quorvane
