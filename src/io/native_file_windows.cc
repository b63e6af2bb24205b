// The file layer on Windows.

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <winioctl.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "io/native_file.h"
#include "io/native_path.h"
#include "io/native_file_platform.h"

namespace quorvane {
namespace native_detail {

// Ctrl+C, Ctrl+Break, closing the console, logging off or shutting down: the
// files are removed and the default handler then ends the process. A file
// still open is removed once the process has closed it (it is opened with
// FILE_SHARE_DELETE for this).
BOOL WINAPI RemoveTemporaryFilesOnConsoleEvent(DWORD) {
  HandlersWaitForSections();
  for (Restore& slot : registered_restores) {
    const NativeChar* previous = slot.previous.load();
    const NativeChar* target = slot.target.load();
    if (previous != nullptr && target != nullptr) {
      MoveFileExW(previous, target, MOVEFILE_REPLACE_EXISTING);
    }
  }
  for (std::atomic<const NativeChar*>& slot : registered_temporary_files) {
    if (const NativeChar* path = slot.load()) DeleteFileW(path);
  }
  return FALSE;
}

void InstallCleanupHandlers() { SetConsoleCtrlHandler(RemoveTemporaryFilesOnConsoleEvent, TRUE); }

// The console handler never interrupts a thread: it has one of its own.
void HoldBackHandledSignals() noexcept {}
void LetHandledSignalsThrough() noexcept {}
void PauseAMoment() noexcept { Sleep(1); }

namespace {

constexpr DWORD kErrorDirectoryNotSupported = 336;  // newer than the cross toolchain's headers

// The Windows errors the file layer tells by their errno value (see
// ErrnoValueOf). The first entry of each errno value is the Windows error it
// stands for exactly: that error passes as the errno value, and the errno
// value's text is that error's. The others pass as their own codes.
struct ErrnoOfWindowsError {
  DWORD windows_error;
  int errno_value;
};
constexpr ErrnoOfWindowsError kErrnoOfWindowsErrors[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_NET_NAME, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_PRIVILEGE_NOT_HELD, EACCES},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_NOT_SAME_DEVICE, EXDEV},
    {ERROR_DIRECTORY, ENOTDIR},
    {kErrorDirectoryNotSupported, EISDIR},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_INVALID_NAME, EINVAL},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_IO_DEVICE, EIO},
    {ERROR_CANT_RESOLVE_FILENAME, ELOOP},
};

// The Windows error an errno value stands for exactly; 0 for none.
DWORD WindowsErrorOf(int errno_value) {
  for (const ErrnoOfWindowsError& entry : kErrnoOfWindowsErrors) {
    if (entry.errno_value == errno_value) return entry.windows_error;
  }
  return 0;
}

// The errno value of a Windows error's kind; 0 for none.
int ErrnoKindOf(DWORD windows_error) {
  for (const ErrnoOfWindowsError& entry : kErrnoOfWindowsErrors) {
    if (entry.windows_error == windows_error) return entry.errno_value;
  }
  return 0;
}

constexpr DWORD kWindowsErrorEnd = 1u << 24;  // the codes kWindowsErrorBase holds

bool IsWindowsError(int error_number) {
  return error_number >= kWindowsErrorBase &&
         static_cast<DWORD>(error_number - kWindowsErrorBase) < kWindowsErrorEnd;
}

// The message table's text for `error` in `language`, without its line
// end; empty when the table has none.
std::string SystemMessage(DWORD error, DWORD language) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
      nullptr, error, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring wide(text != nullptr ? text : L"", length);
  LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' ')) {
    wide.pop_back();
  }
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

}  // namespace

std::string ErrnoText(int error_number) {
  const DWORD error = IsWindowsError(error_number)
                          ? static_cast<DWORD>(error_number - kWindowsErrorBase)
                          : WindowsErrorOf(error_number);
  if (error != 0) {
    // In English as the rest of the line; in the user's language where
    // English is not installed.
    std::string text = SystemMessage(error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (text.empty()) text = SystemMessage(error, 0);
    if (!text.empty()) return text;
  }
  if (IsWindowsError(error_number)) return "Windows error " + std::to_string(error);
  return std::generic_category().message(error_number);
}

std::uint64_t CurrentProcess() { return GetCurrentProcessId(); }

bool ProcessIsGone(std::uint64_t process) {
  if (process > 0xFFFFFFFFu) return false;
  const HANDLE handle =
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
  if (handle == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  DWORD code = 0;
  const bool ended = GetExitCodeProcess(handle, &code) && code != STILL_ACTIVE;
  CloseHandle(handle);
  return ended;
}

void ForEachName(const std::filesystem::path& folder,
                 const std::function<void(const std::filesystem::path& name)>& on_name) {
  WIN32_FIND_DATAW entry{};
  const HANDLE listing = FindFirstFileW((folder / L"*").c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) return;
  const std::unique_ptr<void, BOOL(WINAPI*)(HANDLE)> closer(listing, FindClose);
  do {
    on_name(std::filesystem::path(entry.cFileName));
  } while (FindNextFileW(listing, &entry));
}

// A temporary file is opened without sharing its deletion only while it is
// written; process numbers are the whole system's, so no lock is needed.
void RemoveUnlessHeld(const std::filesystem::path& path) { DiscardTemporaryFile(path); }

int HoldSecondName(const std::filesystem::path&) noexcept { return -1; }
void LetGoOfHold(int) noexcept {}

}  // namespace native_detail

int ErrnoValueOf(int error_number) {
  if (!native_detail::IsWindowsError(error_number)) return error_number;
  const int errno_value =
      native_detail::ErrnoKindOf(static_cast<DWORD>(error_number - kWindowsErrorBase));
  return errno_value != 0 ? errno_value : EIO;
}

int NoSuchFolderError() { return kWindowsErrorBase + ERROR_PATH_NOT_FOUND; }

namespace {

constexpr int kMostLinks = 40;  // as the system allows; also ends a loop

int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

// The error number the file layer passes for a Windows error (see
// kWindowsErrorBase): kErrorFileInUse for a file another program holds,
// the errno value that stands for exactly this error, or else the error
// itself.
int ErrnoFromWindowsError(DWORD error) {
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return kErrorFileInUse;
    case ERROR_SUCCESS:  // a call that failed without saying why
      return EIO;
    default:
      break;
  }
  const int errno_value = native_detail::ErrnoKindOf(error);
  if (errno_value != 0 && native_detail::WindowsErrorOf(errno_value) == error) return errno_value;
  return error < native_detail::kWindowsErrorEnd ? kWindowsErrorBase + static_cast<int>(error) : EIO;
}

}  // namespace

int native_detail::ErrorOfSystemCode(int code) { return ErrnoFromWindowsError(static_cast<DWORD>(code)); }

namespace {

bool IsFolder(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Hands a Windows handle to a C stream; closes the handle on failure.
FilePtr StreamOfHandle(HANDLE handle, int flags, const char* mode) {
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (descriptor < 0) {
    CloseHandle(handle);
    errno = EMFILE;
    return nullptr;
  }
  std::FILE* file = _fdopen(descriptor, mode);
  if (file == nullptr) {
    const int error = ErrnoOr(EIO);
    _close(descriptor);
    errno = error;
  }
  return FilePtr(file);
}

HANDLE HandleOf(std::FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

struct HandleCloser {
  void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};
// Closed however the code that opened it is left, a failed allocation
// included: a handle left open would keep the file from being replaced
// (Windows, without POSIX semantics, and always under Wine).
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// Null for INVALID_HANDLE_VALUE, so that the handle is tested as a pointer.
UniqueHandle Own(HANDLE handle) {
  return UniqueHandle(handle != INVALID_HANDLE_VALUE ? handle : nullptr);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// True when another program holds `to` open without sharing its removal, so
// that Windows refuses to replace it.
bool HeldOpenElsewhere(const std::filesystem::path& to) {
  const UniqueHandle probe = Own(CreateFileW(to.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return !probe && GetLastError() == ERROR_SHARING_VIOLATION;
}

bool IsReadOnly(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// A file another program holds for a moment (a virus scanner, an indexer,
// another run) is tried again a few times, bounded, before it is reported.
constexpr int kReplaceAttempts = 8;

// FILE_RENAME_INFO as both of its forms read it: the flags of
// FileRenameInfoEx, or (its first byte) the ReplaceIfExists of
// FileRenameInfo. Declared here because headers for Windows before 10 give
// only the byte.
struct RenameRequest {
  DWORD flags;
  HANDLE root;
  DWORD name_length;  // in bytes, without the closing zero
  WCHAR name[1];
};
static_assert(offsetof(RenameRequest, name) == offsetof(FILE_RENAME_INFO, FileName));
// Of Windows 10 (1607) on; missing from older headers.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
constexpr DWORD kRenamePosixSemantics = 0x2;   // FILE_RENAME_FLAG_POSIX_SEMANTICS

// What a system or file system answers for a kind of rename it does not
// offer (Wine 8 and FAT for FileRenameInfoEx).
bool Unsupported(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_NOT_SUPPORTED;
}

// The open file renamed over `to` by its handle, which the file system
// does as one step. ReplaceFileW is no such step (it moves the target aside
// and deletes it first, and leaves files under other names when it cannot
// finish), nor is a removal followed by a move. With POSIX semantics a
// target others hold open with shared removal is replaced too. Returns 0 or
// a Windows error.
DWORD RenameByHandle(const std::filesystem::path& from, const std::filesystem::path& to) {
  const UniqueHandle file = Own(CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return GetLastError();
  // A whole path: not every version reads a relative one against the
  // working folder.
  std::error_code no_folder;
  const std::filesystem::path whole = std::filesystem::absolute(to, no_folder);
  const std::wstring& name = no_folder ? to.native() : whole.native();
  std::vector<char> buffer(sizeof(RenameRequest) + name.size() * sizeof(WCHAR));
  auto* request = reinterpret_cast<RenameRequest*>(buffer.data());
  request->root = nullptr;
  request->name_length = static_cast<DWORD>(name.size() * sizeof(WCHAR));
  std::copy(name.begin(), name.end(), request->name);
  request->name[name.size()] = L'\0';  // some versions read the name up to it
  const auto size = static_cast<DWORD>(buffer.size());
  request->flags = kRenameReplaceIfExists | kRenamePosixSemantics;
  if (SetFileInformationByHandle(file.get(), kFileRenameInfoEx, request, size)) return 0;
  if (const DWORD error = GetLastError(); !Unsupported(error)) return error;
  request->flags = TRUE;  // ReplaceIfExists
  return SetFileInformationByHandle(file.get(), FileRenameInfo, request, size) ? 0 : GetLastError();
}

// One attempt; where the file system renames no handle, the move that
// replaces by name, a rename all the same.
DWORD RenameOnce(const std::filesystem::path& from, const std::filesystem::path& to) {
  const DWORD error = RenameByHandle(from, to);
  if (!Unsupported(error)) return error;
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : GetLastError();
}

}  // namespace

int native_detail::ReplaceInOneStep(const std::filesystem::path& from,
                                    const std::filesystem::path& to) {
  int error = 0;
  for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
    if (attempt > 0) Sleep(static_cast<DWORD>(attempt * 10));
    const DWORD failure = RenameOnce(from, to);
    if (failure == 0) return 0;
    // Held open: refused for sharing, or (without POSIX semantics, and
    // under Wine for any handle) denied.
    error = failure == ERROR_ACCESS_DENIED && HeldOpenElsewhere(to) ? kErrorFileInUse
                                                                     : ErrnoFromWindowsError(failure);
    if (error != kErrorFileInUse && error != EACCES) break;
  }
  return error;
}

namespace {

// The symbolic-link form of the system's reparse data (REPARSE_DATA_BUFFER of
// the driver headers, which the application headers lack).
struct SymbolicLinkData {
  DWORD tag;
  WORD data_length;
  WORD reserved;
  WORD substitute_offset;
  WORD substitute_length;
  WORD print_offset;
  WORD print_length;
  ULONG flags;
  wchar_t names[1];
};
constexpr ULONG kRelativeLink = 1;  // SYMLINK_FLAG_RELATIVE

bool IsSymbolicLink(const std::filesystem::path& path) {
  WIN32_FIND_DATAW entry{};
  const HANDLE found = FindFirstFileW(path.c_str(), &entry);
  if (found == INVALID_HANDLE_VALUE) return false;
  FindClose(found);
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         entry.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
}

// What the link `path` names, as the system resolves it: relative to the
// link's folder unless absolute. Returns 0 or the errno value.
int ReadSymbolicLink(const std::filesystem::path& path, std::filesystem::path& next) {
  const HANDLE link = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (link == INVALID_HANDLE_VALUE) return ErrnoFromWindowsError(GetLastError());
  alignas(SymbolicLinkData) char buffer[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
  DWORD size = 0;
  const bool read = DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, sizeof(buffer),
                                    &size, nullptr) != 0;
  const DWORD error = GetLastError();
  CloseHandle(link);
  if (!read) return ErrnoFromWindowsError(error);
  const auto* data = reinterpret_cast<const SymbolicLinkData*>(buffer);
  const std::size_t names_start = offsetof(SymbolicLinkData, names);
  const auto name = [&](WORD offset, WORD length) {
    if (names_start + offset + length > size) return std::wstring();
    return std::wstring(data->names + offset / sizeof(wchar_t), length / sizeof(wchar_t));
  };
  if (data->tag != IO_REPARSE_TAG_SYMLINK) return EINVAL;
  // The printed name is the path as given; the substitute one carries the
  // object manager's prefix before an absolute path.
  std::wstring target = name(data->print_offset, data->print_length);
  if (target.empty()) {
    target = name(data->substitute_offset, data->substitute_length);
    constexpr std::wstring_view kObjectPrefix = L"\\?" L"?\\";  // kept apart: no trigraph
    if (target.rfind(kObjectPrefix, 0) == 0) target.erase(0, kObjectPrefix.size());
  }
  if (target.empty()) return EINVAL;
  const std::filesystem::path named(target);
  next = (data->flags & kRelativeLink) != 0 || !named.is_absolute() ? path.parent_path() / named
                                                                    : named;
  return 0;
}

// The path of the open `file`, links followed by the system; false when it
// cannot be named. The system's "\\?\" start is taken off where the path
// is an ordinary one without it.
bool FinalPathOfHandle(HANDLE file, std::filesystem::path& final_path) {
  std::wstring name(MAX_PATH, L'\0');
  DWORD size = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), 0);
  if (size >= name.size()) {
    name.resize(size);
    size = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), 0);
  }
  if (size == 0 || size >= name.size()) return false;
  name.resize(size);
  constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
  constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";
  if (name.rfind(kLongUncPrefix, 0) == 0) {
    name.replace(0, kLongUncPrefix.size(), L"\\\\");
  } else if (name.rfind(kLongPrefix, 0) == 0 && name.size() - kLongPrefix.size() < MAX_PATH) {
    name.erase(0, kLongPrefix.size());
  }
  final_path = std::move(name);
  return true;
}

// Looks at the file `path` leads to, links followed by the system: sets
// `final_path` to its path (empty when it cannot be named) and returns
// kErrorNotRegularFile for a device, which passes for a file with every
// look but its handle's (NUL; under Wine a host's link to /dev/full), else
// 0. A file that cannot be opened for the look is taken as it is.
int LookThroughHandle(const std::filesystem::path& path, std::filesystem::path& final_path) {
  final_path.clear();
  // Owned, so that a failed allocation while it is named closes it: an
  // open handle anywhere keeps Wine from replacing the file.
  const UniqueHandle file = Own(CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return 0;
  const DWORD type = GetFileType(file.get());
  if (type == FILE_TYPE_DISK && !FinalPathOfHandle(file.get(), final_path)) final_path.clear();
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE ? kErrorNotRegularFile : 0;
}

// True when `path` names one of the system's devices (NUL, CON, AUX, COM1
// and the like, which Windows finds in any folder, or \\.\NAME): the
// system's full path of it is "\\.\NAME".
bool NamesDevice(const std::filesystem::path& path) {
  std::wstring full(MAX_PATH, L'\0');
  DWORD size = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (size >= full.size()) {
    full.resize(size);
    size = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (size == 0 || size >= full.size()) return false;
  full.resize(size);
  constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";
  return full.rfind(kDevicePrefix, 0) == 0 && full.find(L'\\', kDevicePrefix.size()) == std::wstring::npos;
}

bool UnderWine() {
  static const bool wine = [] {
    const HMODULE system = GetModuleHandleW(L"ntdll.dll");
    return system != nullptr && GetProcAddress(system, "wine_get_version") != nullptr;
  }();
  return wine;
}

// Under Wine a link of the host to a device or a pipe (/dev/full, a FIFO)
// reads as absent to every look but opening it, which does not wait on a
// pipe there. Returns kErrorNotRegularFile for such a link, else 0.
int LookAtHiddenFile(const std::filesystem::path& path) {
  if (!UnderWine()) return 0;
  std::filesystem::path unused;
  return LookThroughHandle(path, unused);
}

// Under Wine a link of the host whose target does not exist is seen by no
// look (the name reads as absent and is not listed), yet a file made at its
// name lands at its target. Sets `next` to that target, learnt by making it
// for a moment and removing it through its handle (so the link stays), or
// to nothing where no such link is at `path`. Returns 0 or the error number
// of a target that cannot be made.
int FindHiddenLinkTarget(const std::filesystem::path& path, std::filesystem::path& next) {
  next.clear();
  if (!UnderWine()) return 0;
  // Nothing at all is there when a new file can be made at the name: it goes
  // again on closing. Making a file never follows a link; opening one does.
  if (const UniqueHandle made_here = Own(CreateFileW(path.c_str(), DELETE, kShareAll, nullptr,
                                                     CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr))) {
    return 0;
  }
  if (GetLastError() != ERROR_FILE_EXISTS) return 0;
  const UniqueHandle made = Own(CreateFileW(path.c_str(), GENERIC_READ | DELETE, kShareAll, nullptr,
                                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!made) return ErrnoFromWindowsError(GetLastError());
  std::filesystem::path final_path;
  const bool regular = GetFileType(made.get()) == FILE_TYPE_DISK;
  const bool named = regular && FinalPathOfHandle(made.get(), final_path);
  // Ours is empty: a file with content that came there meanwhile stays.
  LARGE_INTEGER size{};
  if (regular && GetFileSizeEx(made.get(), &size) && size.QuadPart == 0) {
    FILE_DISPOSITION_INFO removal{TRUE};
    SetFileInformationByHandle(made.get(), FileDispositionInfo, &removal, sizeof removal);
  }
  if (!regular) return kErrorNotRegularFile;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (named && !error && !SamePathText(final_path, absolute)) next = std::move(final_path);
  return 0;
}

}  // namespace

// std::filesystem of the cross toolchain does not tell links apart on
// Windows. An existing file is named as the system resolves it, through any
// link (and, under Wine, any link of the host); a link whose target does not
// exist yet is read with the system's own calls, each in turn, so that it
// leads to that target as on POSIX (under Wine, a host's link is followed
// by making its target for a moment, where `search` allows).
int FindWriteTarget(const std::filesystem::path& path, WriteTarget& target, LinkSearch search) {
  namespace fs = std::filesystem;
  fs::path current = path;
  for (int link = 0;; ++link) {
    // Devices pass for files with every look but this one.
    if (NamesDevice(current)) return kErrorNotRegularFile;
    std::error_code error;
    const fs::file_status status = fs::status(current, error);
    // A look that fails is no sign that nothing is there (a path too long
    // for the C library, say): taking it for none would give the new file
    // the folder's protection in place of the replaced file's.
    if (error && status.type() != fs::file_type::not_found) return native_detail::ErrnoOf(error);
    if (fs::is_directory(status)) return EISDIR;
    if (fs::exists(status)) {
      if (!fs::is_regular_file(status)) return kErrorNotRegularFile;
      fs::path final_path;
      if (const int look_error = LookThroughHandle(current, final_path); look_error != 0) {
        return look_error;
      }
      // The path as given unless it leads elsewhere, so that messages name
      // the folders the user wrote.
      const fs::path absolute = fs::absolute(current, error);
      if (final_path.empty() || (!error && SamePathText(final_path, absolute))) final_path = current;
      target = WriteTarget{final_path, true};
      return 0;
    }
    if (const int hidden_error = LookAtHiddenFile(current); hidden_error != 0) return hidden_error;
    fs::path next;
    if (IsSymbolicLink(current)) {
      if (const int read_error = ReadSymbolicLink(current, next); read_error != 0) return read_error;
    } else if (search == LinkSearch::kMayMakeTheTarget) {
      if (const int hidden_error = FindHiddenLinkTarget(current, next); hidden_error != 0) {
        return hidden_error;
      }
    }
    if (next.empty()) {
      target = WriteTarget{current, false};
      return 0;
    }
    if (link == kMostLinks) return ELOOP;
    current = std::move(next);
  }
}

int CheckMayReplace(const WriteTarget& target) {
  // A read-only file is one Windows does not let programs replace.
  return target.exists && IsReadOnly(target.path) ? EACCES : 0;
}

namespace {

struct LocalFreer {
  void operator()(void* memory) const noexcept { LocalFree(memory); }
};

// This process's user as SDDL names it; empty when it cannot be learnt.
std::wstring CurrentUser() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  const UniqueHandle closer(token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return {};
  std::vector<char> user(size);  // aligned as operator new aligns
  wchar_t* text = nullptr;
  if (!GetTokenInformation(token, TokenUser, user.data(), size, &size) ||
      !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text)) {
    return {};
  }
  const std::unique_ptr<void, LocalFreer> freed(text);
  return text;
}

// A protected list that lets only the file's owner and this process's user
// in (the owner too, unless the system makes a group the owner of what an
// administrator makes), for a file whose replaced file's list it is to get:
// nobody else may open it meanwhile. The user's own entry is what Wine,
// which keeps lists as Unix permission bits, maps to the owner's bits: the
// owner's entry alone would leave a file of mode 0000, read-only to
// Windows, that a killed run could leave behind for nobody to remove.
std::unique_ptr<void, LocalFreer> OwnerOnlyProtection() {
  std::wstring list = L"D:P(A;;FA;;;OW)";
  if (const std::wstring user = CurrentUser(); !user.empty()) list += L"(A;;FA;;;" + user + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(list.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return nullptr;
  }
  return std::unique_ptr<void, LocalFreer>(descriptor);
}

bool HasInheritedEntries(const ACL* list) {
  if (list == nullptr) return false;
  for (DWORD index = 0; index < list->AceCount; ++index) {
    void* entry = nullptr;
    if (GetAce(const_cast<ACL*>(list), index, &entry) &&
        (static_cast<const ACE_HEADER*>(entry)->AceFlags & INHERITED_ACE) != 0) {
      return true;
    }
  }
  return false;
}

// The entries of `list` that it holds of its own, not from its folder.
// Returns 0 or a Windows error.
DWORD ExplicitEntriesOf(const ACL& list, std::vector<char>& explicit_list) {
  explicit_list.assign(list.AclSize, 0);
  auto* kept = reinterpret_cast<ACL*>(explicit_list.data());
  if (!InitializeAcl(kept, list.AclSize, list.AclRevision)) return GetLastError();
  for (DWORD index = 0; index < list.AceCount; ++index) {
    void* entry = nullptr;
    if (!GetAce(const_cast<ACL*>(&list), index, &entry)) return GetLastError();
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    if ((header->AceFlags & INHERITED_ACE) != 0) continue;
    if (!AddAce(kept, list.AclRevision, MAXDWORD, entry, header->AceSize)) return GetLastError();
  }
  return 0;
}

// Gives the open file `file` the access list (DACL) of the open file
// `source`. A protected list, and one without entries from its folder, is
// given as it is: having the folder's inheritable entries added to the
// latter would open the file to more than the replaced file allowed (under
// Wine, whose files' lists are all their own, every time). A list with
// entries from its folder is given its own entries, the rest recomputed
// from the folder, as a file made there gets them. Returns 0 or a Windows
// error.
DWORD CopyAccessList(HANDLE source, HANDLE file) {
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (const DWORD error = GetSecurityInfo(source, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                          nullptr, nullptr, &list, nullptr, &descriptor);
      error != ERROR_SUCCESS) {
    return error;
  }
  const std::unique_ptr<void, LocalFreer> freed(descriptor);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(descriptor, &control, &revision)) return GetLastError();
  const bool is_protected = (control & SE_DACL_PROTECTED) != 0;
  if (is_protected || !HasInheritedEntries(list)) {
    // The system's own call, which sets the list as given: the library's
    // SetSecurityInfo adds the folder's entries under Wine even to a
    // protected list.
    SECURITY_DESCRIPTOR exact{};
    if (!InitializeSecurityDescriptor(&exact, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&exact, TRUE, list, FALSE) ||
        !SetSecurityDescriptorControl(&exact, SE_DACL_PROTECTED,
                                      is_protected ? SE_DACL_PROTECTED : 0) ||
        !SetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, &exact)) {
      return GetLastError();
    }
    return 0;
  }
  std::vector<char> explicit_list;
  if (const DWORD error = ExplicitEntriesOf(*list, explicit_list); error != 0) return error;
  return SetSecurityInfo(file, SE_FILE_OBJECT,
                         DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                         nullptr, reinterpret_cast<ACL*>(explicit_list.data()), nullptr);
}

}  // namespace

int TemporaryFile::Create(const WriteTarget& target) {
  folder_ = target.path.parent_path();
  target_ = target.path;
  native_detail::RemoveLeftovers(folder_, target_);
  // A file for a new path is made as any file there is; one that replaces
  // a file is its owner's alone until KeepAttributesOf gives it that file's
  // list. On a volume without access lists the list is not kept.
  std::unique_ptr<void, LocalFreer> owner_only;
  if (target.exists) {
    owner_only = OwnerOnlyProtection();
    if (!owner_only) return ErrnoFromWindowsError(GetLastError());
  }
  SECURITY_ATTRIBUTES protection{sizeof protection, owner_only.get(), FALSE};
  HANDLE handle = INVALID_HANDLE_VALUE;
  const int error = native_detail::MakeUnderFreshName(
      folder_, target_,
      [&](const std::filesystem::path& name) {
        // Shared for removal, so that a console event can remove it while
        // open; its list is given through this handle.
        handle = CreateFileW(name.c_str(), GENERIC_WRITE | READ_CONTROL | WRITE_DAC,
                             FILE_SHARE_READ | FILE_SHARE_DELETE, owner_only ? &protection : nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        return handle != INVALID_HANDLE_VALUE ? 0 : ErrnoFromWindowsError(GetLastError());
      },
      path_);
  if (error != 0) return error;
  registered_ = RegisterTemporaryFile(path_);
  errno = 0;
  stream_ = StreamOfHandle(handle, _O_WRONLY | _O_BINARY, "wb");
  if (!stream_) {
    const int stream_error = ErrnoOr(EIO);
    Discard();
    return stream_error;
  }
  return 0;
}

int TemporaryFile::KeepAttributesOf(const std::filesystem::path& file) {
  if (!stream_) return EBADF;
  const UniqueHandle source = Own(CreateFileW(file.c_str(), READ_CONTROL, kShareAll, nullptr,
                                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!source) return ErrnoFromWindowsError(GetLastError());
  DWORD volume_flags = 0;
  if (!GetVolumeInformationByHandleW(source.get(), nullptr, 0, nullptr, nullptr, &volume_flags,
                                     nullptr, 0)) {
    return ErrnoFromWindowsError(GetLastError());
  }
  if ((volume_flags & FILE_PERSISTENT_ACLS) == 0) return 0;  // FAT: no list to keep
  const DWORD error = CopyAccessList(source.get(), HandleOf(stream_.get()));
  return error == 0 ? 0 : ErrnoFromWindowsError(error);
}

int TemporaryFile::Name() { return 0; }

int TemporaryFile::Close() { return CloseChecked(std::move(stream_)); }

int TemporaryFile::WaitUntilReplaceable() const {
  // A read-only file is one Windows does not let programs replace; some
  // implementations of the rename replace it all the same.
  if (IsReadOnly(target_)) return EACCES;
  // Told before the previous file gets its second name, which could not be
  // removed again while the file is held.
  for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
    if (attempt > 0) Sleep(static_cast<DWORD>(attempt * 10));
    if (!HeldOpenElsewhere(target_)) return 0;
  }
  return kErrorFileInUse;
}

int TemporaryFile::MoveIntoPlace() {
  if (const int error = native_detail::ReplaceInOneStep(path_, target_); error != 0) return error;
  if (registered_) UnregisterTemporaryFile(path_);
  registered_ = false;
  path_.clear();
  return 0;
}

void TemporaryFile::ReleaseLock() noexcept {}

FilePtr OpenNativeFile(const std::filesystem::path& path, const char* mode) {
  errno = 0;
  if (std::string_view(mode) == "rb") {
    // Others may read, write, rename or replace the file meanwhile, as on
    // other systems; a change shows in the file's stamp.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      errno = error == ERROR_ACCESS_DENIED && IsFolder(path) ? EISDIR : ErrnoFromWindowsError(error);
      return nullptr;
    }
    return StreamOfHandle(handle, _O_RDONLY | _O_BINARY, "rb");
  }
  const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
  std::FILE* file = _wfopen(path.c_str(), wide_mode.c_str());
  if (file == nullptr && errno == 0) errno = EIO;
  return FilePtr(file);
}

void DiscardTemporaryFile(const std::filesystem::path& path) noexcept {
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path.c_str());
}

FilePtr OpenFoundFile(const WriteTarget& target, WriteTarget& as_opened, int& error) {
  FilePtr file = OpenNativeFile(target.path, "rb");
  if (!file) {
    error = ErrnoOr(EIO);
    return nullptr;
  }
  error = CheckRegularFile(file.get());
  if (error != 0) return nullptr;
  as_opened = target;
  return file;
}

int SyncToDisk(std::FILE* file) {
  errno = 0;
  if (std::fflush(file) != 0) return ErrnoOr(EIO);
  if (!FlushFileBuffers(HandleOf(file))) return ErrnoFromWindowsError(GetLastError());
  return 0;
}

int CheckRegularFile(std::FILE* file) {
  errno = 0;
  const HANDLE handle = HandleOf(file);
  if (GetFileType(handle) != FILE_TYPE_DISK) return kErrorNotRegularFile;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) {
    return ErrnoFromWindowsError(GetLastError());
  }
  return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? 0 : kErrorNotRegularFile;
}

int StampOpenFile(std::FILE* file, FileStamp& stamp) {
  errno = 0;
  const HANDLE handle = HandleOf(file);
  BY_HANDLE_FILE_INFORMATION information{};
  FILE_BASIC_INFO times{};
  if (!GetFileInformationByHandle(handle, &information) ||
      !GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times)) {
    return ErrnoFromWindowsError(GetLastError());
  }
  stamp.device = information.dwVolumeSerialNumber;
  stamp.file = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  stamp.size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
  stamp.written = times.LastWriteTime.QuadPart;
  stamp.changed = times.ChangeTime.QuadPart;
  return 0;
}

// What the path guard needs to know of paths (native_path.h).

namespace fs = std::filesystem;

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

}  // namespace quorvane
