#include "io/native_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <random>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quorvane {
namespace {

int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

std::filesystem::path::string_type TemporaryName(const std::filesystem::path& target) {
  static std::mt19937_64 generator{std::random_device{}()};
  static std::mutex generator_mutex;
  std::uint64_t random;
  {
    const std::lock_guard lock(generator_mutex);
    random = generator();
  }
  constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix = ".quorvane-";
  for (int i = 0; i < 8; ++i, random /= 36) suffix += kDigits[random % 36];
  suffix += ".tmp";
  return target.filename().native() + std::filesystem::path(suffix).native();
}

using NativeChar = std::filesystem::path::value_type;

// Temporary files being written, removed if a signal or a console event ends
// the process. Only async-signal-safe work happens in the handlers: loads
// and removing files.
std::array<std::atomic<const NativeChar*>, 8> registered_temporary_files{};
static_assert(std::atomic<const NativeChar*>::is_always_lock_free);

#ifdef _WIN32
// Ctrl+C, Ctrl+Break, closing the console, logging off or shutting down: the
// files are removed and the default handler then ends the process. A file
// still open is removed once the process has closed it (it is opened with
// FILE_SHARE_DELETE for this).
BOOL WINAPI RemoveTemporaryFilesOnConsoleEvent(DWORD) {
  for (std::atomic<const NativeChar*>& slot : registered_temporary_files) {
    if (const NativeChar* path = slot.load()) DeleteFileW(path);
  }
  return FALSE;
}

void InstallCleanupHandlers() { SetConsoleCtrlHandler(RemoveTemporaryFilesOnConsoleEvent, TRUE); }

// The errno value closest to a Windows error, so that messages read as on
// other systems.
int ErrnoFromWindowsError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return kErrorFileInUse;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
      return EINVAL;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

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

// True when another program holds `to` open without sharing its removal, so
// that Windows refuses to replace it.
bool HeldOpenElsewhere(const std::filesystem::path& to) {
  const HANDLE probe = CreateFileW(to.c_str(), DELETE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(probe);
  return false;
}

// One attempt. ReplaceFileW keeps the replaced file's attributes, security
// and creation time; it needs an existing target and, when it cannot
// finish, may leave the target removed and the replacement under its own
// name, which the plain move then completes. It is not tried on a file held
// open elsewhere, where some versions leave copies behind.
int ReplaceOnce(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (HeldOpenElsewhere(to)) return kErrorFileInUse;
  if (ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                   REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                   nullptr)) {
    return 0;
  }
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return 0;
  }
  const DWORD error = GetLastError();
  return error == ERROR_ACCESS_DENIED && HeldOpenElsewhere(to) ? kErrorFileInUse
                                                               : ErrnoFromWindowsError(error);
}
#else
extern "C" void RemoveTemporaryFilesAndDie(int signal_number) {
  for (std::atomic<const NativeChar*>& slot : registered_temporary_files) {
    if (const NativeChar* path = slot.load()) unlink(path);
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void InstallCleanupHandlers() {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    // A program that handles the signal itself keeps its own handler.
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction cleanup {};
    cleanup.sa_handler = RemoveTemporaryFilesAndDie;
    sigemptyset(&cleanup.sa_mask);
    sigaction(signal_number, &cleanup, nullptr);
  }
}
#endif

}  // namespace

FilePtr OpenNativeFile(const std::filesystem::path& path, const char* mode) {
  errno = 0;
#ifdef _WIN32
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
#else
  std::FILE* file = std::fopen(path.c_str(), mode);
#endif
  if (file == nullptr && errno == 0) errno = EIO;
  return FilePtr(file);
}

FilePtr CreateTemporaryBeside(const std::filesystem::path& target,
                              std::filesystem::path& created) {
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::filesystem::path candidate = target.parent_path() / TemporaryName(target);
    errno = 0;
#ifdef _WIN32
    // Shared for removal, so that a console event can remove it while open.
    const HANDLE handle = CreateFileW(candidate.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
      errno = ErrnoFromWindowsError(error);
      return nullptr;
    }
    FilePtr file = StreamOfHandle(handle, _O_WRONLY | _O_BINARY, "wb");
    if (!file) {
      const int error = ErrnoOr(EIO);
      DeleteFileW(candidate.c_str());
      errno = error;
      return nullptr;
    }
    created = candidate;
    return file;
#else
    // The mode before the process's umask, as for any file the program makes.
    const int descriptor =
        open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      if (errno == 0) errno = EIO;
      return nullptr;
    }
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
      const int error = ErrnoOr(EIO);
      close(descriptor);
      unlink(candidate.c_str());
      errno = error;
      return nullptr;
    }
    created = candidate;
    return FilePtr(file);
#endif
  }
  errno = EEXIST;
  return nullptr;
}

void DiscardTemporaryFile(const std::filesystem::path& path) noexcept {
#ifdef _WIN32
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(path.c_str());
#else
  unlink(path.c_str());
#endif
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

int SyncToDisk(std::FILE* file) {
  errno = 0;
  if (std::fflush(file) != 0) return ErrnoOr(EIO);
#ifdef _WIN32
  if (!FlushFileBuffers(HandleOf(file))) return ErrnoFromWindowsError(GetLastError());
#else
  if (fsync(fileno(file)) != 0) return ErrnoOr(EIO);
#endif
  return 0;
}

int MoveOverTarget(const std::filesystem::path& from, const std::filesystem::path& to) {
  errno = 0;
#ifdef _WIN32
  // Another program (a virus scanner, an indexer, another run) may hold the
  // target open for a moment: a few short retries, bounded, before the
  // error is reported. Nothing else is retried.
  // A read-only file is one Windows does not let programs replace; some
  // implementations of the calls below replace it all the same.
  const DWORD attributes = GetFileAttributesW(to.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return EACCES;
  }
  constexpr int kAttempts = 8;
  int error = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0) Sleep(static_cast<DWORD>(attempt * 10));
    error = ReplaceOnce(from, to);
    if (error != kErrorFileInUse && error != EACCES) break;
  }
  return error;
#else
  if (std::rename(from.c_str(), to.c_str()) != 0) return ErrnoOr(EIO);
  // The new name lasts a power loss once its folder is on the disk too. Not
  // every file system can sync a folder, so a failure here is no error.
  std::filesystem::path folder = to.parent_path();
  if (folder.empty()) folder = ".";
  if (const int descriptor = open(folder.c_str(), O_RDONLY | O_CLOEXEC); descriptor >= 0) {
    fsync(descriptor);
    close(descriptor);
  }
#endif
  return 0;
}

int StampOf(std::FILE* file, FileStamp& stamp) {
  errno = 0;
#ifdef _WIN32
  const HANDLE handle = HandleOf(file);
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    stamp = FileStamp{};  // a pipe or a device: no identity, not regular
    return 0;
  }
  if (!GetFileInformationByHandle(handle, &information)) {
    return ErrnoFromWindowsError(GetLastError());
  }
  stamp.device = information.dwVolumeSerialNumber;
  stamp.inode = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  stamp.size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
  // 100 ns steps since 1601, counted from 1970 so that nanoseconds fit.
  constexpr std::int64_t kFrom1601To1970 = 116444736000000000;
  const std::int64_t ticks = static_cast<std::int64_t>(
      (std::uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32) |
      information.ftLastWriteTime.dwLowDateTime);
  stamp.modified_ns = (ticks - kFrom1601To1970) * 100;
  stamp.regular = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  return 0;
#else
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) return ErrnoOr(EIO);
  stamp.device = static_cast<std::uint64_t>(status.st_dev);
  stamp.inode = static_cast<std::uint64_t>(status.st_ino);
#if defined(__APPLE__)
  stamp.modified_ns = static_cast<std::int64_t>(status.st_mtimespec.tv_sec) * 1000000000 +
                      status.st_mtimespec.tv_nsec;
#else
  stamp.modified_ns =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
#endif
  stamp.regular = S_ISREG(status.st_mode);
  stamp.size = static_cast<std::uint64_t>(status.st_size);
  return 0;
#endif
}

bool RegisterTemporaryFile(const std::filesystem::path& path) noexcept {
  static std::once_flag installed;
  std::call_once(installed, InstallCleanupHandlers);
  for (std::atomic<const NativeChar*>& slot : registered_temporary_files) {
    const NativeChar* expected = nullptr;
    if (slot.compare_exchange_strong(expected, path.c_str())) return true;
  }
  return false;
}

void UnregisterTemporaryFile(const std::filesystem::path& path) noexcept {
  for (std::atomic<const NativeChar*>& slot : registered_temporary_files) {
    const NativeChar* expected = path.c_str();
    if (slot.compare_exchange_strong(expected, nullptr)) return;
  }
}

std::string SystemErrorText(int error_number) {
  if (error_number == kErrorFileInUse) return "The file is open in another program";
  return std::generic_category().message(error_number);
}

void SetBinaryStandardOutput() {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

void ReportFileSizeLimitAsError() noexcept {
#if !defined(_WIN32) && defined(SIGXFSZ)
  ::signal(SIGXFSZ, SIG_IGN);
#endif
}

void ReturnLargeBlocksPromptly() noexcept {
#ifdef __GLIBC__
  // A fixed threshold also stops the library from raising it.
  constexpr int kLargeBlock = 512 * 1024;
  mallopt(M_MMAP_THRESHOLD, kLargeBlock);
#endif
}

void AdviseHugePages(const void* data, std::size_t size) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
  if (size < kHugePage || last <= first) return;
  // A refusal leaves ordinary pages, which is no error.
  madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace quorvane
