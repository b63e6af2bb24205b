#include "io/native_file.h"

#include <cerrno>
#include <system_error>

#include "records/windows1252_from_utf8.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quorvane {

FilePtr OpenNativeFile(const std::filesystem::path& path, const char* mode) {
  errno = 0;
#ifdef _WIN32
  const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
  std::FILE* file = _wfopen(path.c_str(), wide_mode.c_str());
#else
  std::FILE* file = std::fopen(path.c_str(), mode);
#endif
  if (file == nullptr && errno == 0) errno = EIO;
  return FilePtr(file);
}

int CloseChecked(FilePtr file) {
  std::FILE* raw = file.release();
  if (raw == nullptr) return 0;
  errno = 0;
  const bool flushed = std::fflush(raw) == 0;
  const int flush_error = errno;
  errno = 0;
  const bool closed = std::fclose(raw) == 0;
  const int close_error = errno;
  if (!flushed) return flush_error != 0 ? flush_error : EIO;
  if (!closed) return close_error != 0 ? close_error : EIO;
  return 0;
}

std::string SystemErrorText(int error_number) {
  return std::generic_category().message(error_number);
}

std::string PathText(const std::filesystem::path& path) {
  // Through UTF-8 on every platform: POSIX paths are UTF-8 bytes, and the
  // ANSI code page of Windows would throw for characters it lacks.
  const std::u8string utf8 = path.u8string();
  return Windows1252FromUtf8(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

void SetBinaryStandardOutput() {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

void ReturnLargeBlocksPromptly() noexcept {
#ifdef __GLIBC__
  // A fixed threshold also stops the library from raising it.
  constexpr int kLargeBlock = 512 * 1024;
  mallopt(M_MMAP_THRESHOLD, kLargeBlock);
#endif
}

}  // namespace quorvane
