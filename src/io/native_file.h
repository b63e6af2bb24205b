#ifndef QUORVANE_IO_NATIVE_FILE_H_
#define QUORVANE_IO_NATIVE_FILE_H_

// The one place that knows each platform's file calls. Everything else
// reaches files through std::filesystem, the C streams made here, and the
// FileSystem interface.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace quorvane {

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
// Closing through the deleter ignores errors: call CloseChecked where a
// failed close must be reported.
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens `path` in binary mode ("rb" or "wb"). Returns null with errno set on
// failure.
FilePtr OpenNativeFile(const std::filesystem::path& path, const char* mode);

// Creates a new file for writing, beside `target` in its folder, under a name
// no other file has that shows it is this program's work in progress
// ("<target name>.quorvane-<random>.tmp"), and sets `created` to its path.
// Returns null with errno set on failure.
FilePtr CreateTemporaryBeside(const std::filesystem::path& target,
                              std::filesystem::path& created);

// Removes a temporary file this program made, even one given a replaced
// file's read-only permissions (which Windows would not let it remove).
// Failures are ignored: there is nothing more to do about them.
void DiscardTemporaryFile(const std::filesystem::path& path) noexcept;

// Closes `file`; returns 0, or the errno value of a failed flush or close.
int CloseChecked(FilePtr file);

// Flushes `file` and asks the system to put its data on the disk. Returns 0
// or the errno value of the failure.
int SyncToDisk(std::FILE* file);

// Puts `from` in the place of `to` in one step: a reader of `to` sees the
// old file or the new one, never a mix. A replaced file keeps its attributes
// where the system can keep them. Returns 0 or the errno value
// (kErrorFileInUse when another program holds `to` open).
int MoveOverTarget(const std::filesystem::path& from, const std::filesystem::path& to);

// What tells one version of an open file from another: which file it is,
// its size and when it was last changed.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  bool regular = false;  // a regular file, not a pipe, device or folder
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
// Sets `stamp` for the open `file`. Returns 0 or the errno value.
int StampOf(std::FILE* file, FileStamp& stamp);

// Temporary files to remove when the process is ended by an interrupt,
// termination or hang-up signal (POSIX), or by Ctrl+C, Ctrl+Break or closing
// its console (Windows).
// A registered path must stay valid until it is unregistered. At most a few
// are registered at once; Register returns false when there is no room.
bool RegisterTemporaryFile(const std::filesystem::path& path) noexcept;
void UnregisterTemporaryFile(const std::filesystem::path& path) noexcept;

// Not an errno value: the file is held open by another program that does not
// let it be replaced (Windows). SystemErrorText gives its reason.
inline constexpr int kErrorFileInUse = 0x7F000001;

// The system's reason for an errno value (or kErrorFileInUse), in English.
std::string SystemErrorText(int error_number);

// Puts standard output into binary mode so reports keep their CR LF bytes.
void SetBinaryStandardOutput();

// Has a file-size limit make a write fail with an error the run reports,
// instead of ending the process with a signal (POSIX; elsewhere nothing).
void ReportFileSizeLimitAsError() noexcept;

// Has the C library give large freed blocks back to the system at once. A
// run makes and frees large tables as it goes; by default the GNU C library
// raises its threshold for that as large blocks are freed, and the process
// then keeps tens of megabytes it no longer uses. Programs call this first;
// elsewhere it does nothing.
void ReturnLargeBlocksPromptly() noexcept;

// Asks the system to back the whole huge pages (2 MiB) that lie within
// [data, data + size) with huge pages, before they are first touched: a large
// table then costs a few page faults and misses in the address cache instead
// of one per 4 KiB. Only a hint, with no effect on contents; does nothing
// where the system has no such pages.
void AdviseHugePages(const void* data, std::size_t size) noexcept;

}  // namespace quorvane

#endif  // QUORVANE_IO_NATIVE_FILE_H_
