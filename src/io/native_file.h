#ifndef QUORVANE_IO_NATIVE_FILE_H_
#define QUORVANE_IO_NATIVE_FILE_H_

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
// failure. The only place that knows how each platform spells a path.
FilePtr OpenNativeFile(const std::filesystem::path& path, const char* mode);

// Closes `file`; returns 0, or the errno value of a failed flush or close.
int CloseChecked(FilePtr file);

// The system's reason for an errno value, in English.
std::string SystemErrorText(int error_number);

// A path as its user wrote it, for messages, in Windows-1252 like the rest
// of a message: a character outside the code page becomes '?'.
std::string PathText(const std::filesystem::path& path);

// Puts standard output into binary mode so reports keep their CR LF bytes.
void SetBinaryStandardOutput();

// Has the C library give large freed blocks back to the system at once. A
// run makes and frees large tables as it goes; by default the GNU C library
// raises its threshold for that as large blocks are freed, and the process
// then keeps tens of megabytes it no longer uses. Programs call this first;
// elsewhere it does nothing.
void ReturnLargeBlocksPromptly() noexcept;

}  // namespace quorvane

#endif  // QUORVANE_IO_NATIVE_FILE_H_
