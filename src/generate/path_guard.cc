#include "generate/path_guard.h"

#include <string>
#include <string_view>
#include <system_error>

#include "io/native_path.h"
#include "records/generation_error.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// True when `text` starts with the ASCII `prefix`, letter case ignored.
bool StartsWithAscii(const fs::path::string_type& text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    auto c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<fs::path::value_type>(c - 'a' + 'A');
    if (c != static_cast<fs::path::value_type>(prefix[i])) return false;
  }
  return true;
}

// On Windows `\\?\` only turns the system's parsing of a path off:
// `\\?\C:\x` names C:\x and `\\?\UNC\server\share` names \\server\share.
fs::path WithoutVerbatimPrefix(const fs::path& path) {
  if (!kWindowsPaths) return path;
  const fs::path::string_type& text = path.native();
  if (StartsWithAscii(text, "\\\\?\\UNC\\")) {
    fs::path::string_type share = text.substr(8);
    share.insert(0, 2, '\\');
    return share;
  }
  if (StartsWithAscii(text, "\\\\?\\")) return text.substr(4);
  return path;
}

// Absolute and lexically normal, without a trailing separator: "in.dat/" and
// "in.dat/x/.." name in.dat as surely as "in.dat" does. On Windows also
// without `\\?\`, with backslashes, and with long names for short ones.
fs::path LexicalForm(const fs::path& path) {
  const fs::path plain = WithoutVerbatimPrefix(path);
  std::error_code error;
  const fs::path absolute = fs::absolute(plain, error);
  fs::path normal = (error ? plain : absolute).lexically_normal();
  if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
  return LongNameForm(normal);
}

// Where `path` leads once its links are followed, including a link at its
// end whose target does not exist yet: writing through that link creates the
// target, so a new path may name the other new file before either exists.
// Empty when the path cannot be resolved.
fs::path ResolvedForm(const fs::path& path) {
  constexpr int kMostLinks = 40;  // as the system allows; also stops a loop
  std::error_code error;
  fs::path current = fs::absolute(WithoutVerbatimPrefix(path), error);
  for (int link = 0; !error && link < kMostLinks; ++link) {
    // Follows every link of the part that exists; leaves a dangling last link.
    const fs::path resolved = fs::weakly_canonical(current, error);
    if (error) break;
    const fs::file_status status = fs::symlink_status(resolved, error);
    if (status.type() == fs::file_type::not_found || (!error && !fs::is_symlink(status))) {
      return LongNameForm(resolved);
    }
    if (error) break;
    const fs::path target = fs::read_symlink(resolved, error);
    current = target.is_absolute() ? target : resolved.parent_path() / target;
  }
  return {};
}

}  // namespace

bool SameFile(const fs::path& a, const fs::path& b) {
  if (a.empty() || b.empty()) return false;
  if (SamePathText(LexicalForm(a), LexicalForm(b))) return true;
  // The file on disk, by its identity: a hard link, a link, another spelling.
  FileIdentity identity_a;
  FileIdentity identity_b;
  if (IdentityOfPath(a, identity_a) && IdentityOfPath(b, identity_b) && identity_a == identity_b) {
    return true;
  }
  const fs::path resolved_a = ResolvedForm(a);
  return !resolved_a.empty() && SamePathText(resolved_a, ResolvedForm(b));
}

void GuardNewPath(const NamedFile& new_file, std::initializer_list<NamedFile> others) {
  for (const NamedFile& other : others) {
    if (SameFile(new_file.path, other.path)) {
      throw PathClashError(new_file.role, new_file.path, other.role, other.path);
    }
  }
}

}  // namespace quorvane
