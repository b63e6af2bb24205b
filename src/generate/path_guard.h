#ifndef QUORVANE_GENERATE_PATH_GUARD_H_
#define QUORVANE_GENERATE_PATH_GUARD_H_

#include <filesystem>
#include <functional>
#include <initializer_list>

#include "io/file_system.h"

namespace quorvane {

// True when `a` and `b` name one file: where both exist the same file on
// disk (a link, a hard link, another spelling), else one name in one folder
// as the system resolves it, a last link followed even to a file not there
// yet. `.` parts and a trailing separator change nothing; `..` goes up from
// where a link led on POSIX and is taken out of the text on Windows, as each
// system does. Empty paths name no file. On Windows the paths are compared
// as its file systems do: letter case ignored, `/` and `\` alike, without
// `\\?\`, short (8.3) names made long.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Throws GenerationError(kErrorPathClash) naming `new_file` when it is the
// same file as any of `others`, which a run must not overwrite.
void GuardNewPath(const NamedFile& new_file, std::initializer_list<NamedFile> others);

// A new file and the files it must not be, all named by the caller: the
// lists hold references, so building them allocates nothing and cannot fail.
struct NewPathCheck {
  const NamedFile& new_file;
  std::initializer_list<std::reference_wrapper<const NamedFile>> others;
};
// GuardNewPath for each check in turn, looking at each path on disk once
// however many checks name it (such looks are slow on some systems). The
// files must not change meanwhile.
void GuardNewPaths(std::initializer_list<NewPathCheck> checks);

}  // namespace quorvane

#endif  // QUORVANE_GENERATE_PATH_GUARD_H_
