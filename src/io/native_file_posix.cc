// The file layer on POSIX systems (Linux, macOS).

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <system_error>

#include "io/native_file.h"
#include "io/native_path.h"
#include "io/native_file_platform.h"

namespace quorvane {
namespace native_detail {

// Every signal that ends a process by default and can be caught.
constexpr int kHandledSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                   SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE};

extern "C" void RemoveTemporaryFilesAndDie(int signal_number) {
  const int saved_errno = errno;
  HandlersWaitForSections();
  for (Restore& slot : registered_restores) {
    const NativeChar* previous = slot.previous.load();
    const NativeChar* target = slot.target.load();
    if (previous != nullptr && target != nullptr) rename(previous, target);
  }
  for (std::atomic<const NativeChar*>& slot : registered_temporary_files) {
    if (const NativeChar* path = slot.load()) unlink(path);
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
  errno = saved_errno;  // a signal whose default is to go on (none here) returns
}

void InstallCleanupHandlers() {
  for (const int signal_number : kHandledSignals) {
    struct sigaction current {};
    // A program that handles the signal itself (or ignores it) keeps that.
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction cleanup {};
    cleanup.sa_handler = RemoveTemporaryFilesAndDie;
    sigemptyset(&cleanup.sa_mask);
    sigaction(signal_number, &cleanup, nullptr);
  }
}

namespace {
thread_local sigset_t signals_before_section;
}  // namespace

void HoldBackHandledSignals() noexcept {
  sigset_t handled;
  sigemptyset(&handled);
  for (const int signal_number : kHandledSignals) sigaddset(&handled, signal_number);
  pthread_sigmask(SIG_BLOCK, &handled, &signals_before_section);
}

void LetHandledSignalsThrough() noexcept {
  pthread_sigmask(SIG_SETMASK, &signals_before_section, nullptr);
}

void PauseAMoment() noexcept {
  const timespec moment{0, 1000000};
  nanosleep(&moment, nullptr);
}

std::string ErrnoText(int error_number) { return std::generic_category().message(error_number); }

int ErrorOfSystemCode(int code) { return code; }

}  // namespace native_detail

int ErrnoValueOf(int error_number) { return error_number; }

int NoSuchFolderError() { return ENOENT; }

namespace native_detail {

std::uint64_t CurrentProcess() { return static_cast<std::uint64_t>(getpid()); }

bool ProcessIsGone(std::uint64_t process) {
  const auto id = static_cast<pid_t>(process);
  if (id <= 0 || static_cast<std::uint64_t>(id) != process) return false;
  return kill(id, 0) != 0 && errno == ESRCH;
}

void ForEachName(const std::filesystem::path& folder,
                 const std::function<void(const std::filesystem::path& name)>& on_name) {
  DIR* const listing = opendir(folder.c_str());
  if (listing == nullptr) return;
  const std::unique_ptr<DIR, int (*)(DIR*)> closer(listing, closedir);
  while (const dirent* entry = readdir(listing)) on_name(std::filesystem::path(entry->d_name));
}

int ReplaceInOneStep(const std::filesystem::path& from, const std::filesystem::path& to) {
  errno = 0;
  if (std::rename(from.c_str(), to.c_str()) == 0) return 0;
  return errno != 0 ? errno : EIO;
}

int HoldSecondName(const std::filesystem::path& path) noexcept {
  const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return -1;
  if (flock(descriptor, LOCK_SH | LOCK_NB) != 0) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

void LetGoOfHold(int hold) noexcept {
  if (hold >= 0) close(hold);
}

void RemoveUnlessHeld(const std::filesystem::path& path) {
  const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return;
  // Taken while it is removed, so that no run starts holding it meanwhile.
  if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) unlink(path.c_str());
  close(descriptor);
}

}  // namespace native_detail

namespace {

constexpr int kMostLinks = 40;  // as POSIX systems allow; also ends a loop

int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  const std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// The kernel's rule for links in shared folders (fs.protected_symlinks),
// applied whatever that setting is: in a sticky folder that everyone may
// write, another user could have planted the link.
bool IsProtectedLink(const std::filesystem::path& link, const struct stat& link_status) {
  struct stat folder {};
  if (stat(FolderOf(link).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return shared && link_status.st_uid != geteuid() && link_status.st_uid != folder.st_uid;
}

// The path the system gives the file open as `descriptor`, where it can.
bool PathOfDescriptor(int descriptor, std::filesystem::path& path) {
#ifdef __linux__
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  std::string buffer(4096, '\0');
  const ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return false;
  buffer.resize(static_cast<std::size_t>(length));
  if (buffer.front() != '/') return false;  // "anon_inode:..." and the like
  path = buffer;
  return true;
#else
  (void)descriptor;
  (void)path;
  return false;
#endif
}

// Where the system itself leads `path`, links followed: opened (without
// reading, so a pipe cannot block), then named from the descriptor.
bool ResolvedBySystem(const std::filesystem::path& path, std::filesystem::path& resolved) {
#ifdef O_PATH
  const int descriptor = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool named = PathOfDescriptor(descriptor, resolved);
  close(descriptor);
  return named;
#else
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return false;
  resolved = real;
  std::free(real);
  return true;
#endif
}

// True when the system lets an unnamed file be made and named later here.
bool UnnamedFilesPossible() {
#if defined(__linux__) && defined(O_TMPFILE)
  static const bool possible = access("/proc/self/fd", X_OK) == 0;
  return possible;
#else
  return false;
#endif
}

}  // namespace

// Every link here is seen by lstat: `search` makes no difference.
int FindWriteTarget(const std::filesystem::path& path, WriteTarget& target, LinkSearch) {
  std::filesystem::path current = path;
  for (int link = 0;; ++link) {
    struct stat status {};
    if (lstat(current.c_str(), &status) != 0) {
      if (errno != ENOENT) return ErrnoOr(EIO);
      target = WriteTarget{current, false};  // made when replaced
      return 0;
    }
    if (!S_ISLNK(status.st_mode)) {
      if (S_ISDIR(status.st_mode)) return EISDIR;
      if (!S_ISREG(status.st_mode)) return kErrorNotRegularFile;
      target = WriteTarget{current,
                           true,
                           static_cast<std::uint32_t>(status.st_uid),
                           static_cast<std::uint32_t>(status.st_gid),
                           static_cast<std::uint32_t>(status.st_mode & 07777),
                           static_cast<std::uint64_t>(status.st_dev),
                           static_cast<std::uint64_t>(status.st_ino)};
      // Through links, the system's own answer names the file.
      if (link > 0) ResolvedBySystem(path, target.path);
      return 0;
    }
    if (link == kMostLinks) return ELOOP;
    if (IsProtectedLink(current, status)) return kErrorUnsafeLink;
    std::string text(static_cast<std::size_t>(status.st_size) + 1, '\0');
    const ssize_t length = readlink(current.c_str(), text.data(), text.size());
    if (length < 0) return ErrnoOr(EIO);
    if (static_cast<std::size_t>(length) >= text.size()) return ENAMETOOLONG;  // grew meanwhile
    text.resize(static_cast<std::size_t>(length));
    const std::filesystem::path next(text);
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
}

FilePtr OpenFoundFile(const WriteTarget& target, WriteTarget& as_opened, int& error) {
  errno = 0;
  const int descriptor =
      open(target.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) {
    error = errno == ELOOP ? kErrorChangedWhileRead : ErrnoOr(EIO);
    return nullptr;
  }
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    error = ErrnoOr(EIO);
    close(descriptor);
    return nullptr;
  }
  if (!S_ISREG(status.st_mode) || static_cast<std::uint64_t>(status.st_dev) != target.device ||
      static_cast<std::uint64_t>(status.st_ino) != target.file) {
    error = kErrorChangedWhileRead;
    close(descriptor);
    return nullptr;
  }
  as_opened = target;
  as_opened.owner = static_cast<std::uint32_t>(status.st_uid);
  as_opened.group = static_cast<std::uint32_t>(status.st_gid);
  as_opened.mode = static_cast<std::uint32_t>(status.st_mode & 07777);
  std::FILE* file = fdopen(descriptor, "rb");
  if (file == nullptr) {
    error = ErrnoOr(EIO);
    close(descriptor);
    return nullptr;
  }
  error = 0;
  return FilePtr(file);
}

int CheckMayReplace(const WriteTarget& target) {
  if (!target.exists) return 0;
  errno = 0;
  if (faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) return ErrnoOr(EACCES);
  // In a sticky folder only the file's owner, the folder's owner or root
  // may rename over it: the rename itself would be refused, after the other
  // file was put in place.
  struct stat folder {};
  const uid_t runner = geteuid();
  if (stat(FolderOf(target.path).c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 &&
      runner != 0 && runner != target.owner && runner != folder.st_uid) {
    return EPERM;
  }
  return 0;
}

int TemporaryFile::Create(const WriteTarget& target) {
  folder_ = FolderOf(target.path);
  target_ = target.path;
  // A new file gets the usual mode less the umask; a replaced one its own
  // bits, set below, and until then at most what its owner alone had.
  const mode_t mode = target.exists ? static_cast<mode_t>(0600 & target.mode) : 0666;
  native_detail::RemoveLeftovers(folder_, target_);
  int descriptor = -1;
#if defined(__linux__) && defined(O_TMPFILE)
  if (UnnamedFilesPossible()) {
    descriptor = open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    // A file system without unnamed files says so in one of these ways.
    if (descriptor < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      return ErrnoOr(EIO);
    }
    unnamed_ = descriptor >= 0;
  }
#endif
  if (descriptor < 0) {
    const int error = native_detail::MakeUnderFreshName(
        folder_, target_,
        [&](const std::filesystem::path& name) {
          descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
          return descriptor >= 0 ? 0 : ErrnoOr(EIO);
        },
        path_);
    if (error != 0) return error;
    registered_ = RegisterTemporaryFile(path_);
  }
  // Held from the start, before the file has a name: the lock goes with
  // the open file, which this second descriptor keeps past Close.
  lock_ = dup(descriptor);
  if (lock_ >= 0 &&
      (fcntl(lock_, F_SETFD, FD_CLOEXEC) != 0 || flock(lock_, LOCK_EX | LOCK_NB) != 0)) {
    close(lock_);
    lock_ = -1;
  }
  if (target.exists) {
    // Root keeps any owner; others a group of theirs. A group that cannot be
    // kept must not read what the replaced file kept from it.
    mode_t kept = static_cast<mode_t>(target.mode & 0777);  // never setuid or setgid
    if (fchown(descriptor, target.owner, target.group) != 0 &&
        fchown(descriptor, static_cast<uid_t>(-1), target.group) != 0) {
      kept &= ~static_cast<mode_t>(0070);
    }
    if (fchmod(descriptor, kept) != 0) {
      const int error = ErrnoOr(EIO);
      close(descriptor);
      Discard();
      return error;
    }
    mode_ = static_cast<std::uint32_t>(kept);
  }
  std::FILE* file = fdopen(descriptor, "wb");
  if (file == nullptr) {
    const int error = ErrnoOr(EIO);
    close(descriptor);
    Discard();
    return error;
  }
  stream_.reset(file);
  return 0;
}

int TemporaryFile::KeepAttributesOf(const std::filesystem::path& file) {
#ifdef __linux__
  const int descriptor = fileno(stream_.get());
  errno = 0;
  ssize_t size = listxattr(file.c_str(), nullptr, 0);
  if (size < 0) return errno == ENOTSUP ? 0 : ErrnoOr(EIO);  // no attributes there at all
  std::string names(static_cast<std::size_t>(size), '\0');
  size = listxattr(file.c_str(), names.data(), names.size());
  if (size < 0) return ErrnoOr(EIO);
  names.resize(static_cast<std::size_t>(size));
  std::string value;
  for (std::size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
    const char* name = names.c_str() + at;
    // A default ACL belongs to folders only.
    if (std::strcmp(name, "system.posix_acl_default") == 0) continue;
    const bool access_list = std::strcmp(name, "system.posix_acl_access") == 0;
    ssize_t length = getxattr(file.c_str(), name, nullptr, 0);
    if (length >= 0) {
      value.resize(static_cast<std::size_t>(length));
      length = getxattr(file.c_str(), name, value.data(), value.size());
    }
    const bool kept =
        length >= 0 && fsetxattr(descriptor, name, value.data(), static_cast<std::size_t>(length),
                                 0) == 0;
    // Others (a security label only a privileged process may set) stay
    // behind where the system does not let this process keep them.
    if (!kept && access_list) return ErrnoOr(EIO);
  }
  // The list's mask follows the group bits Create chose, which leave out
  // a group that could not be kept.
  if (mode_ && fchmod(descriptor, static_cast<mode_t>(*mode_)) != 0) return ErrnoOr(EIO);
#else
  (void)file;
#endif
  return 0;
}

int TemporaryFile::Name() {
  if (!unnamed_) return 0;
  const std::string self = "/proc/self/fd/" + std::to_string(fileno(stream_.get()));
  const int error = native_detail::MakeUnderFreshName(
      folder_, target_,
      [&](const std::filesystem::path& name) {
        return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0
                   ? 0
                   : ErrnoOr(EIO);
      },
      path_);
  if (error != 0) return error;
  registered_ = RegisterTemporaryFile(path_);
  unnamed_ = false;
  return 0;
}

int TemporaryFile::Close() {
  if (const int error = Name(); error != 0) return error;
  return CloseChecked(std::move(stream_));
}

// What would stop the rename (a sticky folder's rule) was told when the
// writer was made; nothing holds a file here.
int TemporaryFile::WaitUntilReplaceable() const { return 0; }

int TemporaryFile::MoveIntoPlace() {
  if (const int error = native_detail::ReplaceInOneStep(path_, target_); error != 0) return error;
  ReleaseLock();
  if (registered_) UnregisterTemporaryFile(path_);
  registered_ = false;
  path_.clear();
  // The new name lasts a power loss once its folder is on the disk too. Not
  // every file system can sync a folder, so a failure here is no error.
  if (const int descriptor = open(folder_.c_str(), O_RDONLY | O_CLOEXEC); descriptor >= 0) {
    fsync(descriptor);
    close(descriptor);
  }
  return 0;
}

void TemporaryFile::ReleaseLock() noexcept {
  if (lock_ >= 0) close(lock_);
  lock_ = -1;
}

FilePtr OpenNativeFile(const std::filesystem::path& path, const char* mode) {
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (file == nullptr && errno == 0) errno = EIO;
  return FilePtr(file);
}

void DiscardTemporaryFile(const std::filesystem::path& path) noexcept { unlink(path.c_str()); }

int SyncToDisk(std::FILE* file) {
  errno = 0;
  if (std::fflush(file) != 0) return ErrnoOr(EIO);
  if (fsync(fileno(file)) != 0) return ErrnoOr(EIO);
  return 0;
}

int CheckRegularFile(std::FILE* file) {
  errno = 0;
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) return ErrnoOr(EIO);
  return S_ISREG(status.st_mode) ? 0 : kErrorNotRegularFile;
}

int StampOpenFile(std::FILE* file, FileStamp& stamp) {
  errno = 0;
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) return ErrnoOr(EIO);
  constexpr std::int64_t kNanoseconds = 1000000000;
#ifdef __APPLE__
  const struct timespec written = status.st_mtimespec;
  const struct timespec changed = status.st_ctimespec;
#else
  const struct timespec written = status.st_mtim;
  const struct timespec changed = status.st_ctim;
#endif
  stamp.device = static_cast<std::uint64_t>(status.st_dev);
  stamp.file = static_cast<std::uint64_t>(status.st_ino);
  stamp.size = static_cast<std::uint64_t>(status.st_size);
  stamp.written = static_cast<std::int64_t>(written.tv_sec) * kNanoseconds + written.tv_nsec;
  stamp.changed = static_cast<std::int64_t>(changed.tv_sec) * kNanoseconds + changed.tv_nsec;
  return 0;
}

// What the path guard needs to know of paths (native_path.h).

namespace fs = std::filesystem;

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

}  // namespace quorvane
