#ifndef QUORVANE_IO_NATIVE_FILE_PLATFORM_H_
#define QUORVANE_IO_NATIVE_FILE_PLATFORM_H_

// What the platform files (native_file_posix.cc, native_file_windows.cc) and
// the shared native_file.cc give each other. Not for use beyond io/.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace quorvane::native_detail {

using NativeChar = std::filesystem::path::value_type;

// Temporary files being written, removed if a signal or a console event ends
// the process. The handlers only load these and remove files.
extern std::array<std::atomic<const NativeChar*>, 8> registered_temporary_files;

// Files put in place whose previous versions the handlers put back first
// (see RegisterRestore): `previous` is set last and cleared first, so a
// handler that sees it also sees its target.
struct Restore {
  std::atomic<const NativeChar*> previous{nullptr};
  std::atomic<const NativeChar*> target{nullptr};
};
extern std::array<Restore, 4> registered_restores;

// Has the platform's terminating signals or console events remove the
// registered files. Called once, before the first file is registered.
void InstallCleanupHandlers();

// A section in which the registered files and the files they name change
// together (a move and its registration, a put back, a removal): a cleanup
// handler finds them as before the section or as after it, never half way.
// A handler on another thread (always on Windows, where console events have
// a thread of their own; POSIX, where a signal may reach any thread) waits
// for the sections under way (HandlersWaitForSections), and once it has
// run none begins again: the process is ending, and a thread that would
// start one waits for that. On its own thread a section holds the handled
// signals back until it ends (HoldBackHandledSignals). Sections nest.
class HandlerExclusion {
 public:
  HandlerExclusion() noexcept;
  ~HandlerExclusion();
  HandlerExclusion(const HandlerExclusion&) = delete;
  HandlerExclusion& operator=(const HandlerExclusion&) = delete;
};

// For the cleanup handlers, before they touch a registered file: no
// section begins from now on, and those under way have ended on return.
void HandlersWaitForSections() noexcept;

// POSIX: holds back the signals the cleanup handlers take on the calling
// thread, until LetHandledSignalsThrough; Windows: nothing (its handler
// never interrupts a thread). Not nested: called by the outermost section.
void HoldBackHandledSignals() noexcept;
void LetHandledSignalsThrough() noexcept;
// Gives the other threads a moment (async-signal-safe on POSIX).
void PauseAMoment() noexcept;

// This process's number, and whether the process numbered `process` has
// ended (false when that cannot be told).
std::uint64_t CurrentProcess();
bool ProcessIsGone(std::uint64_t process);

// The system's reason for the errno value `error_number`: the C library's
// text on POSIX, the system's message table on Windows.
std::string ErrnoText(int error_number);

// The file layer's error number for an error of the system's own kind
// (std::system_category: an errno value on POSIX, Windows' own code on
// Windows), so that a std::filesystem failure keeps the system's words.
int ErrorOfSystemCode(int code);

// The error number of a std::filesystem failure, as the rest of the layer
// passes them: the system's own where the library gives it.
int ErrnoOf(const std::error_code& error);

// A number no other run is likely to draw.
std::uint64_t RandomNumber();

// Calls `on_name` with the name of each entry of `folder` (none when it
// cannot be listed). Unlike std::filesystem's folder listing, running out
// of memory here is an exception like any other, not the end of the
// process.
void ForEachName(const std::filesystem::path& folder,
                 const std::function<void(const std::filesystem::path& name)>& on_name);

// Calls `make` with a new temporary name for `target` in `folder`
// (TemporaryNameFor, this process, a random number) until it returns
// something other than EEXIST, a bounded number of times, and sets `made` to
// the name it took. Returns what `make` last returned (0 or an errno value).
int MakeUnderFreshName(const std::filesystem::path& folder, const std::filesystem::path& target,
                       const std::function<int(const std::filesystem::path&)>& make,
                       std::filesystem::path& made);

// Puts the file at `from` in the place of `to` in one step, replacing what
// is there: a reader sees the old file or the new one and never no file.
// Returns 0 or the errno value (kErrorFileInUse when another program holds
// `to` open, Windows, after a few short retries).
int ReplaceInOneStep(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes the file at `path` unless a live run holds it (POSIX: its lock,
// see HoldTemporaryFile), which a process number cannot tell across PID
// namespaces. Failures are ignored.
void RemoveUnlessHeld(const std::filesystem::path& path);

// Holds a shared lock on the existing file that `path`, a second name this
// run gave it (a replaced file kept, a backup's link), names, so that
// RemoveUnlessHeld in a run that cannot tell this one is live leaves the
// name. Shared, since one file may have two such names at once. Returns what
// LetGoOfHold takes: -1 where nothing is held (Windows, whose process
// numbers are the whole system's; a file another program locks, whose name
// is then guarded by its process number alone, as before).
int HoldSecondName(const std::filesystem::path& path) noexcept;
void LetGoOfHold(int hold) noexcept;

// Removes from `folder` the leftovers of earlier runs for `target` (see
// IsLeftoverOf) that no live run holds. Failures are ignored: a leftover
// only takes room.
void RemoveLeftovers(const std::filesystem::path& folder, const std::filesystem::path& target);

}  // namespace quorvane::native_detail

#endif  // QUORVANE_IO_NATIVE_FILE_PLATFORM_H_
