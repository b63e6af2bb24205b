#include "io/native_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <random>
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

#ifndef _WIN32
// Temporary files being written, removed if a signal ends the process. Only
// async-signal-safe work happens in the handler: loads and unlink.
std::array<std::atomic<const char*>, 8> registered_temporary_files{};
static_assert(std::atomic<const char*>::is_always_lock_free);

extern "C" void RemoveTemporaryFilesAndDie(int signal_number) {
  for (std::atomic<const char*>& slot : registered_temporary_files) {
    if (const char* path = slot.load()) unlink(path);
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
    int descriptor = -1;
    const errno_t error = _wsopen_s(&descriptor, candidate.c_str(),
                                    _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                                    _SH_DENYWR, _S_IREAD | _S_IWRITE);
    if (error != 0) errno = error;
#else
    // The mode before the process's umask, as for any file the program makes.
    const int descriptor =
        open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
#endif
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      if (errno == 0) errno = EIO;
      return nullptr;
    }
#ifdef _WIN32
    std::FILE* file = _fdopen(descriptor, "wb");
#else
    std::FILE* file = fdopen(descriptor, "wb");
#endif
    if (file == nullptr) {
      const int error = ErrnoOr(EIO);
#ifdef _WIN32
      _close(descriptor);
      _wremove(candidate.c_str());
#else
      close(descriptor);
      unlink(candidate.c_str());
#endif
      errno = error;
      return nullptr;
    }
    created = candidate;
    return FilePtr(file);
  }
  errno = EEXIST;
  return nullptr;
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
  if (_commit(_fileno(file)) != 0) return ErrnoOr(EIO);
#else
  if (fsync(fileno(file)) != 0) return ErrnoOr(EIO);
#endif
  return 0;
}

int MoveOverTarget(const std::filesystem::path& from, const std::filesystem::path& to) {
  errno = 0;
#ifdef _WIN32
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
  }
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
  struct _stat64 status {};
  if (_fstat64(_fileno(file), &status) != 0) return ErrnoOr(EIO);
  stamp.device = static_cast<std::uint64_t>(status.st_dev);
  stamp.inode = 0;
  stamp.modified_ns = static_cast<std::int64_t>(status.st_mtime) * 1000000000;
  stamp.regular = (status.st_mode & _S_IFMT) == _S_IFREG;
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
#endif
  stamp.size = static_cast<std::uint64_t>(status.st_size);
  return 0;
}

bool RegisterTemporaryFile(const std::filesystem::path& path) noexcept {
#ifdef _WIN32
  (void)path;
  return true;
#else
  static std::once_flag installed;
  std::call_once(installed, InstallCleanupHandlers);
  for (std::atomic<const char*>& slot : registered_temporary_files) {
    const char* expected = nullptr;
    if (slot.compare_exchange_strong(expected, path.c_str())) return true;
  }
  return false;
#endif
}

void UnregisterTemporaryFile(const std::filesystem::path& path) noexcept {
#ifdef _WIN32
  (void)path;
#else
  for (std::atomic<const char*>& slot : registered_temporary_files) {
    const char* expected = path.c_str();
    if (slot.compare_exchange_strong(expected, nullptr)) return;
  }
#endif
}

std::string SystemErrorText(int error_number) {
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
