#include "generate/path_guard.h"

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "io/native_path.h"
#include "errors/generation_error.h"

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

fs::path WithoutTrailingSeparator(const fs::path& path) {
  return !path.has_filename() && path.has_relative_path() ? path.parent_path() : path;
}

// The path as the system reads it before following any link: absolute,
// without `.` parts or a trailing separator ("in.dat/" names in.dat as surely
// as "in.dat" does), and on Windows without `\\?\`. Windows also takes `..`
// out of the text before the file system sees it; POSIX systems go up from
// wherever a link led, so there `..` stays for FollowedForm.
fs::path NormalForm(const fs::path& path) {
  const fs::path plain = WithoutVerbatimPrefix(path);
  std::error_code error;
  const fs::path absolute = fs::absolute(plain, error);
  const fs::path& whole = error ? plain : absolute;
  fs::path normal;
  if (kWindowsPaths) {
    normal = WithoutTrailingSeparator(whole.lexically_normal());
  } else {
    for (const fs::path& part : whole) {
      if (!part.empty() && part != ".") normal /= part;
    }
  }
  return normal;
}

// Where `normal` (a NormalForm) leads once its links are followed, including
// a link at its end whose target does not exist yet: writing through that
// link creates the target, so a new path may name the other new file before
// either exists. The system resolves the longest start that exists; past
// it `..` is taken out of the text ("in.dat/x/.." leads to in.dat). Only a
// path whose folder the system cannot reach has such a rest, and writing
// there fails anyway: this only keeps every spelling of a file refused.
// Empty when the path cannot be resolved.
fs::path FollowedForm(const fs::path& normal) {
  constexpr int kMostLinks = 40;  // as the system allows; also stops a loop
  std::error_code error;
  fs::path current = normal;
  for (int link = 0; link < kMostLinks; ++link) {
    // Follows every link of the part that exists; leaves a dangling last link.
    // "in.dat/x/.." leaves a separator after in.dat.
    const fs::path resolved = WithoutTrailingSeparator(fs::weakly_canonical(current, error));
    if (error) break;
    const fs::file_status status = fs::symlink_status(resolved, error);
    if (status.type() == fs::file_type::not_found || (!error && !fs::is_symlink(status))) {
      return resolved;
    }
    if (error) break;
    const fs::path target = fs::read_symlink(resolved, error);
    if (error) break;
    current = target.is_absolute() ? target : resolved.parent_path() / target;
  }
  return {};
}

// What the guard knows of one path, each part learnt once and only when a
// comparison needs it: on Windows every look at the disk is dear (long names
// are found by reading each folder on the way).
class PathFacts {
 public:
  explicit PathFacts(const fs::path& path) : path_(path) {}

  const fs::path& path() const { return path_; }
  bool empty() const { return path_.empty(); }

  // The normal form with long names for short ones (see NormalForm).
  const fs::path& Lexical() {
    if (!lexical_) {
      normal_ = NormalForm(path_);
      lexical_ = LongNameForm(normal_);
    }
    return *lexical_;
  }

  // The file on disk; none when nothing is there to look at.
  const std::optional<FileIdentity>& Identity() {
    if (!identity_known_) {
      FileIdentity identity;
      if (IdentityOfPath(path_, identity)) identity_ = identity;
      identity_known_ = true;
    }
    return identity_;
  }

  // The followed form with long names (see FollowedForm); empty when the
  // path cannot be resolved.
  const fs::path& Resolved() {
    if (!resolved_) {
      const fs::path& lexical = Lexical();  // finds normal_ too
      const fs::path followed = FollowedForm(normal_);
      if (followed.empty()) {
        resolved_.emplace();
      } else {
        // Without links on the way, the long form is the one already found.
        resolved_ = SamePathText(followed, normal_) ? lexical : LongNameForm(followed);
      }
    }
    return *resolved_;
  }

 private:
  fs::path path_;
  fs::path normal_;
  std::optional<fs::path> lexical_;
  std::optional<FileIdentity> identity_;
  bool identity_known_ = false;
  std::optional<fs::path> resolved_;
};

bool Same(PathFacts& a, PathFacts& b) {
  if (a.empty() || b.empty()) return false;
  // One text names one file; on POSIX it still holds its `..` (NormalForm).
  if (SamePathText(a.Lexical(), b.Lexical())) return true;
  // The file on disk, by its identity: a hard link, a link, another spelling.
  // Two files there, with links followed, are one exactly when their
  // identities are: following the links by their text would tell no more.
  if (a.Identity() && b.Identity()) return *a.Identity() == *b.Identity();
  const fs::path& resolved_a = a.Resolved();
  return !resolved_a.empty() && SamePathText(resolved_a, b.Resolved());
}

}  // namespace

bool SameFile(const fs::path& a, const fs::path& b) {
  PathFacts facts_a(a);
  PathFacts facts_b(b);
  return Same(facts_a, facts_b);
}

void GuardNewPaths(std::initializer_list<NewPathCheck> checks) {
  // Each path's facts once, however many checks name it.
  std::vector<PathFacts> facts;
  const auto facts_of = [&facts](const fs::path& path) -> PathFacts& {
    for (PathFacts& known : facts) {
      if (known.path().native() == path.native()) return known;
    }
    return facts.emplace_back(path);
  };
  std::size_t count = 0;
  for (const NewPathCheck& check : checks) count += 1 + check.others.size();
  facts.reserve(count);  // references handed out stay valid
  for (const NewPathCheck& check : checks) {
    PathFacts& new_facts = facts_of(check.new_file.path);
    for (const NamedFile& other : check.others) {
      if (Same(new_facts, facts_of(other.path))) {
        throw PathClashError(check.new_file.role, check.new_file.path, other.role, other.path);
      }
    }
  }
}

void GuardNewPath(const NamedFile& new_file, std::initializer_list<NamedFile> others) {
  PathFacts new_facts(new_file.path);
  for (const NamedFile& other : others) {
    PathFacts other_facts(other.path);
    if (Same(new_facts, other_facts)) {
      throw PathClashError(new_file.role, new_file.path, other.role, other.path);
    }
  }
}

}  // namespace quorvane
