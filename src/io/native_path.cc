#include "io/native_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace quorvane {

namespace fs = std::filesystem;

#ifdef _WIN32

bool IdentityOfPath(const fs::path& path, FileIdentity& identity) {
  // No access asked and every sharing allowed: looking at a file never
  // blocks a program that replaces it. Backup semantics open folders too.
  const HANDLE handle = CreateFileW(path.c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  if (!known) return false;
  const std::uint64_t index =
      (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  // Some network file systems give every file index 0: that names no file.
  if (index == 0) return false;
  identity.device = information.dwVolumeSerialNumber;
  identity.inode = index;
  return true;
}

fs::path LongNameForm(const fs::path& path) {
  // GetLongPathNameW needs an existing path: it is given the longest
  // existing start of `path`, and the rest is added back as it stands. It
  // reads every folder on the way, which costs far more than asking whether
  // a path exists: a part not there is passed over first. The short names
  // Windows makes all have a tilde ("PROGRA~1"): without one there is
  // nothing to look up.
  if (path.native().find(L'~') == std::wstring::npos) return path;
  fs::path existing = path;
  fs::path rest;
  for (;;) {
    if (GetFileAttributesW(existing.c_str()) != INVALID_FILE_ATTRIBUTES) {
      std::wstring long_name(existing.native().size() + MAX_PATH, L'\0');
      DWORD size = GetLongPathNameW(existing.c_str(), long_name.data(),
                                    static_cast<DWORD>(long_name.size()));
      if (size >= long_name.size()) {
        long_name.resize(size);
        size = GetLongPathNameW(existing.c_str(), long_name.data(), size);
      }
      if (size != 0 && size < long_name.size()) {
        long_name.resize(size);
        return rest.empty() ? fs::path(long_name) : fs::path(long_name) / rest;
      }
    }
    if (!existing.has_relative_path()) return path;
    rest = rest.empty() ? existing.filename() : existing.filename() / rest;
    existing = existing.parent_path();
  }
}

bool SamePathText(const fs::path& a, const fs::path& b) {
  const std::wstring& left = a.native();
  const std::wstring& right = b.native();
  if (left.size() != right.size()) return false;
  return CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                              static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

fs::path PathFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int wide_size = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), wide_size);
  return fs::path(std::move(wide));
}

#else

bool IdentityOfPath(const fs::path& path, FileIdentity& identity) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return false;
  identity.device = static_cast<std::uint64_t>(status.st_dev);
  identity.inode = static_cast<std::uint64_t>(status.st_ino);
  return true;
}

fs::path LongNameForm(const fs::path& path) { return path; }

bool SamePathText(const fs::path& a, const fs::path& b) { return a.native() == b.native(); }

fs::path PathFromUtf8(std::string_view text) { return fs::path(std::string(text)); }

#endif

std::string Utf8FromPath(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace quorvane
