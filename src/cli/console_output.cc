/*
 * Detects a Windows console and writes text to it as UTF-16 through the console API; on other
 * systems no stream counts as a console.
 */
#include "cli/console_output.h"

#include <algorithm>
#include <cerrno>

#include "io/native_path.h"
#include "text/utf8_from_windows1252.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace quorvane {

#ifdef _WIN32

namespace {

HANDLE HandleOf(std::FILE* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

}  // namespace

bool IsConsole(std::FILE* stream) {
  const HANDLE handle = HandleOf(stream);
  DWORD mode = 0;
  // GetConsoleMode fails for files and pipes, so a redirected stream yields false.
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

std::wstring ConsoleText(std::string_view text, bool utf8) {
  if (utf8) return PathFromUtf8(text).native();
  return PathFromUtf8(Utf8FromWindows1252(text)).native();
}

int WriteToConsole(std::FILE* stream, std::string_view text, bool utf8) {
  const std::wstring wide = ConsoleText(text, utf8);
  const HANDLE handle = HandleOf(stream);
  for (std::size_t done = 0; done < wide.size();) {
    DWORD written = 0;
    // At most 16384 UTF-16 units go per call, so 40000 take at least three.
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 1 << 14));
    // A zero count would leave `done` unchanged and loop forever, so it counts as failure.
    if (!WriteConsoleW(handle, wide.data() + done, piece, &written, nullptr) || written == 0) return EIO;
    done += written;
  }
  return 0;
}

#else

bool IsConsole(std::FILE*) { return false; }

// Writes nothing and fails, matching IsConsole above.
int WriteToConsole(std::FILE*, std::string_view, bool) { return EIO; }

#endif

}  // namespace quorvane
