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
#include <optional>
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

// Where writing a new version of a path leads: the file it replaces.
struct WriteTarget {
  // Links followed (by the system where it can); the path as given when it
  // is no link.
  std::filesystem::path path;
  bool exists = false;
  // Of an existing file (POSIX): its owner, group and permission bits.
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t mode = 0;
  // Which file it is (POSIX: device and inode), to tell it from a file put
  // there later; zero where unknown.
  std::uint64_t device = 0;
  std::uint64_t file = 0;
};

// How FindWriteTarget may find where a link leads.
enum class LinkSearch {
  // By looks alone: nothing is made, not even for a moment (previews).
  kLooksOnly,
  // Also by making the file a link leads to for a moment, where the system
  // shows the link to no look (see FindWriteTarget): for a run that writes
  // there anyway.
  kMayMakeTheTarget,
};

// Sets `target` for a new version of `path`. Returns 0, or: EISDIR for a
// folder, kErrorNotRegularFile for another file that is not a regular file
// (a pipe, a device, one of Windows' device names such as NUL, CON, AUX or
// COM1), ELOOP, kErrorUnsafeLink for a link the system would not follow for
// this process (one owned by another user in a sticky folder that everyone
// may write, owned by a third), or the error number of a look that failed.
// A link whose target does not exist yet leads to that target. Under Wine
// such a link of the host is seen by no look: with kMayMakeTheTarget its
// target is made through it for a moment to learn where it is, and removed
// again; with kLooksOnly the link's own path is taken as the target.
int FindWriteTarget(const std::filesystem::path& path, WriteTarget& target,
                    LinkSearch search = LinkSearch::kLooksOnly);

// Opens the existing `target` as FindWriteTarget found it, for reading a
// copy of it: without following a link put at its path since, without
// waiting on a pipe, and only while it is still the regular file found.
// Sets `as_opened` to what the open file says of its owner, group and
// permission bits. Returns null and sets `error` (kErrorChangedWhileRead
// when another file stands there now) on failure.
FilePtr OpenFoundFile(const WriteTarget& target, WriteTarget& as_opened, int& error);

// Returns 0 when this process may write the existing `target` as writing in
// place would (root may write any file), or the errno value (EACCES, EROFS)
// of the refusal. A file that does not exist yet needs nothing.
int CheckMayReplace(const WriteTarget& target);

// A new version of a file while it is written: a file in the target's
// folder, unnamed where the system allows it (Linux) and otherwise named
// "<target name>.quorvane-<process>-<random>.tmp", the target's name cut so
// that any name the system accepts can be replaced. Nothing of it is ever
// readable beyond what the replaced file allowed. Destroying it without a
// successful MoveOverTarget removes it; so does a terminating signal (see
// RegisterTemporaryFile). Not movable: the signal handlers keep its path.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Creates the file for `target`, whose owner, group and permission bits it
  // takes where the system lets this process give them (setuid and setgid
  // never; a group it cannot keep gets no permissions). On Windows a file
  // for an existing target is its owner's alone until KeepAttributesOf, and
  // one for a new path gets what any new file in its folder gets. First
  // removes the leftovers of runs whose process is gone. Returns 0 or the
  // errno value.
  int Create(const WriteTarget& target);
  // In place of Create: gives the existing regular file `file` a second,
  // temporary name beside `target` (a hard link), for MoveOverTarget to put
  // in the place of `target`. Returns 0 or the errno value (a file system
  // without hard links, a file with as many links as it may have).
  int LinkTo(const WriteTarget& file, const std::filesystem::path& target);
  // After Create: gives the file the extended attributes of the existing
  // regular file `file` (POSIX: its access ACL and the others the system
  // lets this process set; Windows: its access list, see
  // native_file_windows.cc), as an editor that saves by renaming keeps them.
  // Returns 0, or the errno value when the list cannot be given or read:
  // without it the new file could be readable by more than `file` allowed.
  int KeepAttributesOf(const std::filesystem::path& file);
  // Valid between Create and Close.
  std::FILE* stream() const noexcept { return stream_.get(); }
  // Gives an unnamed file its name and closes it. Returns 0 or the errno value.
  int Close();
  // 0 once nothing already known keeps MoveOverTarget from replacing the
  // target (Windows: another program holding it open without sharing its
  // removal, waited for a moment; a read-only file), or the errno value
  // (kErrorFileInUse). Changes nothing: a run asks it of both of its files
  // before it moves either.
  int WaitUntilReplaceable() const;
  // Puts the closed file in the place of the target in one step: a reader
  // sees the old file or the new one, never a mix and never no file. The
  // file it replaces stays reachable under a temporary name of its own (a
  // hard link made first), so that PutPreviousBack can undo the move, until
  // LetPreviousGo; where no link can be made (a file system without them,
  // a file with as many links as it may have, a share that refuses one) it
  // cannot be undone. Returns 0 or the errno value (kErrorFileInUse when
  // another program holds the target open).
  int MoveOverTarget();
  // After MoveOverTarget: puts the replaced file back in one step, or
  // removes the new file where the target did not exist. Returns 0 or the
  // errno value (ENOENT when the replaced file was not kept). When the move
  // back fails, the replaced file stays under kept_previous(), which
  // nothing here removes any more: it may be its only copy.
  int PutPreviousBack();
  // After MoveOverTarget: removes the replaced file's temporary name, but
  // for one kept by a failed PutPreviousBack.
  void LetPreviousGo() noexcept;
  // The name the replaced file is kept under after a failed
  // PutPreviousBack; empty otherwise.
  const std::filesystem::path& kept_previous() const noexcept { return kept_previous_; }

  // The folder the file is made in.
  const std::filesystem::path& folder() const noexcept { return folder_; }
  // Its name while it has one; empty while it is unnamed or gone.
  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  int Name();
  void Discard() noexcept;
  // The platform's one-step move of the closed file over the target.
  int MoveIntoPlace();
  // Links the target, where it exists, to a temporary name of its own.
  void KeepPrevious();
  // Lets go of the file's lock (POSIX), once it is moved or discarded.
  void ReleaseLock() noexcept;

  FilePtr stream_;
  std::filesystem::path folder_;
  std::filesystem::path target_;
  std::filesystem::path path_;
  bool unnamed_ = false;
  bool registered_ = false;
  // Between MoveOverTarget and LetPreviousGo: the replaced file's
  // temporary name (empty when the target did not exist or could not be
  // kept), and whether the target existed.
  std::filesystem::path previous_;
  std::filesystem::path kept_previous_;
  bool replaced_existing_ = false;
  bool moved_ = false;
  // POSIX: a descriptor of the file that holds its lock until it is moved
  // or discarded, so no other run takes it for a leftover.
  int lock_ = -1;
  // POSIX: what holds the lock on `previous_` (see HoldSecondName).
  int previous_hold_ = -1;
  // The permission bits Create gave the file, when it replaces one.
  std::optional<std::uint32_t> mode_;
};

// The name a temporary file for `target` gets in its folder; `process`
// and `random` make it unique. At most 255 characters, as the systems
// allow, cutting the target's name where needed.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& target,
                                       std::uint64_t process, std::uint64_t random);

// True for a name TemporaryNameFor gave for `target` whose process is no
// longer running, so that its file is a leftover no run will finish.
bool IsLeftoverOf(const std::filesystem::path& target, const std::filesystem::path& name);

// Removes a temporary file this program made, even one given a replaced
// file's read-only permissions (which Windows would not let it remove).
// Failures are ignored: there is nothing more to do about them.
void DiscardTemporaryFile(const std::filesystem::path& path) noexcept;

// Closes `file`; returns 0, or the errno value of a failed flush or close.
int CloseChecked(FilePtr file);

// Flushes `file` and asks the system to put its data on the disk. Returns 0
// or the errno value of the failure.
int SyncToDisk(std::FILE* file);

// Returns 0 when the open `file` is a regular file, kErrorNotRegularFile
// for a pipe, a device or a folder, or the errno value of a failed look.
int CheckRegularFile(std::FILE* file);

// What tells one version of an open file from another: which file it is,
// its size, and when it was last written and last changed. The time of
// change is the system's own, which no user can set back, so a file
// rewritten in place with its time of writing restored still differs.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::uint64_t size = 0;
  std::int64_t written = 0;  // in the system's units
  std::int64_t changed = 0;
  bool operator==(const FileStamp&) const = default;
};

// Sets `stamp` for the open `file`. Returns 0 or the errno value of a failed
// look.
int StampOpenFile(std::FILE* file, FileStamp& stamp);

// Temporary files to remove when the process is ended by a signal that can
// be caught (POSIX: interrupt, termination, hang-up, quit, the user signals,
// alarms, CPU-time limit, broken pipe), or by Ctrl+C, Ctrl+Break or closing
// its console (Windows).
// A registered path must stay valid until it is unregistered. At most a few
// are registered at once; Register returns false when there is no room.
bool RegisterTemporaryFile(const std::filesystem::path& path) noexcept;
void UnregisterTemporaryFile(const std::filesystem::path& path) noexcept;
// A file put in place whose previous version waits under a temporary name:
// the same signals put `previous` back at `target` (before the registered
// temporary files are removed), so that a run ended between putting its
// two files in place leaves neither. Both paths must stay valid until
// unregistered.
bool RegisterRestore(const std::filesystem::path& previous,
                     const std::filesystem::path& target) noexcept;
void UnregisterRestore(const std::filesystem::path& previous) noexcept;

// Not errno values; SystemErrorText gives their reasons. The file is held
// open by another program that does not let it be replaced (Windows):
inline constexpr int kErrorFileInUse = 0x7F000001;
// A path leads to something other than a regular file:
inline constexpr int kErrorNotRegularFile = 0x7F000002;
// A link the system protects against (see FindWriteTarget):
inline constexpr int kErrorUnsafeLink = 0x7F000003;
// An existing file changed while it was read, so what was read may be a mix
// of two versions (see FileStamp):
inline constexpr int kErrorChangedWhileRead = 0x7F000004;

// Windows: the system's own error code of the call that failed, passed on
// as kWindowsErrorBase + the code (codes below 2^24), so that its reason
// reads in Windows' own words. A code that one errno value stands for
// exactly (ERROR_FILE_NOT_FOUND and ENOENT, ERROR_ACCESS_DENIED and EACCES,
// ERROR_FILE_EXISTS and EEXIST ...) passes as that value, so those read the
// same either way. Never made on POSIX systems.
inline constexpr int kWindowsErrorBase = 0x7E000000;

// The errno value an error number of this layer stands for, to tell kinds
// of failure apart on every system: the number itself, or for a Windows
// code (see kWindowsErrorBase) the errno value of its kind (ENOENT for a
// missing folder or network path, EEXIST for ERROR_ALREADY_EXISTS), EIO
// where none fits. Compare this, never the number: a missing folder on
// Windows is no ENOENT.
int ErrnoValueOf(int error_number);

// The error number of a folder that does not exist: ENOENT, or on Windows
// its ERROR_PATH_NOT_FOUND.
int NoSuchFolderError();

// The system's reason for an error number of this layer (an errno value,
// one of the values above, a Windows code), in English where the system
// has it.
std::string SystemErrorText(int error_number);

}  // namespace quorvane

#endif  // QUORVANE_IO_NATIVE_FILE_H_
