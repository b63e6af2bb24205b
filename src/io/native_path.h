#ifndef QUORVANE_IO_NATIVE_PATH_H_
#define QUORVANE_IO_NATIVE_PATH_H_

// How each platform names files: what the path guard needs to know about a
// path beyond std::filesystem, and paths to and from UTF-8 text.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvane {

// Paths follow Windows rules (drive letters, `\` and `/` both separators,
// letter case ignored) where the backslash is the separator.
inline constexpr bool kWindowsPaths = std::filesystem::path::preferred_separator == '\\';

// Which file on disk a path names, links followed: the device and inode on
// POSIX, the volume serial number and file index on Windows.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
// Sets `identity` for the file at `path`; false when there is no file there
// to look at. Never keeps the file from being replaced meanwhile.
bool IdentityOfPath(const std::filesystem::path& path, FileIdentity& identity);

// `path` (absolute) with each short (8.3) name of its existing part made the
// long name (Windows); elsewhere `path` unchanged. Short names are those the
// system makes, which have a tilde ("PROGRA~1"); a name set by hand without
// one is not looked up.
std::filesystem::path LongNameForm(const std::filesystem::path& path);

// True when the system takes the two path texts for one name: letter case
// ignored on Windows, ordinally and not by locale, as its file systems do;
// byte for byte elsewhere.
bool SamePathText(const std::filesystem::path& a, const std::filesystem::path& b);

// The path a UTF-8 text, typed or chosen, names (on POSIX the text's bytes
// as they are, valid UTF-8 or not; on Windows an invalid byte becomes
// U+FFFD).
std::filesystem::path PathFromUtf8(std::string_view text);
// The reverse, for showing a path.
std::string Utf8FromPath(const std::filesystem::path& path);

}  // namespace quorvane

#endif  // QUORVANE_IO_NATIVE_PATH_H_
