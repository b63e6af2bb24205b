// What both platforms share of the file layer: temporary names, leftovers,
// the table of files the signal handlers remove, and error texts.

#include "io/native_file.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "io/native_file_platform.h"

namespace quorvane {
namespace native_detail {

// Each slot holds a pointer to a path's own characters, not a copy, and null marks a free slot. A
// registered path must therefore stay alive and unchanged until it is unregistered.
std::array<std::atomic<const NativeChar*>, 8> registered_temporary_files{};
// A slot belongs to whoever set its `target`; `previous` is filled in second and cleared first, so
// a taken slot can briefly have a null `previous`.
std::array<Restore, 4> registered_restores{};
static_assert(std::atomic<const NativeChar*>::is_always_lock_free);

namespace {

// Sections under way on every thread, and whether a cleanup handler has
// begun (see HandlerExclusion). Lock-free, so a signal handler may read them.
std::atomic<int> sections_under_way{0};
std::atomic<bool> handler_began{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
// Sections nest: MoveOverTarget calls LetPreviousGo while it holds one itself. Only the outermost
// section of a thread touches the shared count and the signals.
thread_local int section_depth = 0;

}  // namespace

// The section is counted before `handler_began` is read, while HandlersWaitForSections sets that
// flag before it reads the count. Whichever comes first, at least one side sees the other, so a
// section never runs on beside a handler that believes none is under way.
HandlerExclusion::HandlerExclusion() noexcept {
  if (section_depth++ > 0) return;
  HoldBackHandledSignals();
  sections_under_way.fetch_add(1);
  if (!handler_began.load()) return;
  // The process is ending and its handler has the files: nothing more moves.
  sections_under_way.fetch_sub(1);
  for (;;) PauseAMoment();
}

// Signals are let through last. A handler that ran on this thread with the section still counted
// would wait in HandlersWaitForSections for a count that only this thread can lower.
HandlerExclusion::~HandlerExclusion() {
  if (--section_depth > 0) return;
  sections_under_way.fetch_sub(1);
  LetHandledSignalsThrough();
}

// Sections that begin after the flag is set take their count back and pause for good, so the wait
// lasts only as long as those already under way.
void HandlersWaitForSections() noexcept {
  handler_began.store(true);
  while (sections_under_way.load() > 0) PauseAMoment();
}

// One generator, seeded once, serves all threads; the lock is needed because drawing a number
// changes its state.
std::uint64_t RandomNumber() {
  static std::mt19937_64 generator{std::random_device{}()};
  static std::mutex generator_mutex;
  const std::lock_guard lock(generator_mutex);
  return generator();
}

// Tries up to 100 random names and goes on only while `make` reports that the name is taken, so
// `make` must fail on an existing file rather than replace it. Any other error ends the loop at
// once and is returned as `make` gave it; `made` is set only on success.
int MakeUnderFreshName(const std::filesystem::path& folder, const std::filesystem::path& target,
                       const std::function<int(const std::filesystem::path&)>& make,
                       std::filesystem::path& made) {
  constexpr int kAttempts = 100;
  // Starting from EEXIST lets the first attempt run.
  int error = EEXIST;
  for (int attempt = 0; attempt < kAttempts && ErrnoValueOf(error) == EEXIST; ++attempt) {
    std::filesystem::path candidate =
        folder / TemporaryNameFor(target, CurrentProcess(), RandomNumber());
    error = make(candidate);
    // Moved, not copied: a copy could fail for memory with the file made.
    if (error == 0) made = std::move(candidate);
  }
  return error;
}

// The name is checked first and the file looked at second, so files whose names do not match are
// not even examined. An empty `folder` is listed as ".", and joining it to a name still gives a
// path in the current folder.
void RemoveLeftovers(const std::filesystem::path& folder, const std::filesystem::path& target) {
  ForEachName(folder.empty() ? std::filesystem::path(".") : folder,
              [&](const std::filesystem::path& name) {
                if (!IsLeftoverOf(target, name)) return;
                const std::filesystem::path path = folder / name;
                std::error_code error;
                // A failed look yields a type other than regular, so such an entry is passed over.
                if (std::filesystem::is_regular_file(std::filesystem::status(path, error))) {
                  RemoveUnlessHeld(path);
                }
              });
}

}  // namespace native_detail

namespace {

using NativeString = std::filesystem::path::string_type;

constexpr std::size_t kMostNameLength = 255;  // bytes (POSIX) or UTF-16 units (Windows)
constexpr std::string_view kMarker = ".quorvane-";
constexpr std::string_view kEnding = ".tmp";
constexpr int kRandomDigits = 8;
constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

NativeString Native(std::string_view ascii) { return NativeString(ascii.begin(), ascii.end()); }

// True when `unit` continues a character begun before it, so that a name
// must not be cut just before it.
bool ContinuesCharacter(NativeString::value_type unit) {
  if constexpr (sizeof(unit) == 1) {
    // In UTF-8 the bytes after a character's first have the form 10xxxxxx: 0xA9 & 0xC0 is 0x80,
    // while the lead byte 0xC3 gives 0xC0.
    return (static_cast<unsigned char>(unit) & 0xC0) == 0x80;
  } else {
    const auto code = static_cast<std::uint32_t>(unit);
    return code >= 0xDC00 && code <= 0xDFFF;  // the second half of a surrogate pair
  }
}

}  // namespace

// For the target kirn.dat, process 42 and random 37 the name is kirn.dat.quorvane-42-11000000.tmp:
// the digits are base 36 with the lowest first, and 37 is 1 + 1 * 36. Only the low eight digits of
// `random` are used. IsLeftoverOf reads this format back, so the two must change together.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& target,
                                       std::uint64_t process, std::uint64_t random) {
  std::string suffix(kMarker);
  suffix += std::to_string(process);
  suffix += '-';
  for (int i = 0; i < kRandomDigits; ++i, random /= 36) suffix += kDigits[random % 36];
  suffix += kEnding;
  NativeString name = target.filename().native();
  // The target's name is cut, never the suffix. The suffix has at most 10 + 20 + 1 + 8 + 4 = 43
  // units, so the subtraction cannot wrap; with a process number of two digits, 230 units remain
  // for the name.
  std::size_t keep = std::min(name.size(), kMostNameLength - suffix.size());
  while (keep > 0 && keep < name.size() && ContinuesCharacter(name[keep])) --keep;
  name.resize(keep);
  return name + Native(suffix);
}

// Takes the process and random numbers out of `name`, builds the name again from them and compares
// the whole. That also checks the marker and the cut target name, and refuses a process number
// with leading zeros. Whether the process is gone is asked last, for matching names only.
bool IsLeftoverOf(const std::filesystem::path& target, const std::filesystem::path& name) {
  const NativeString& text = name.native();
  // <cut name>.quorvane-<process>-<random>.tmp, read from its end.
  const std::size_t fixed = kMarker.size() + 1 + kRandomDigits + kEnding.size();
  // The extra one is the least a process number can have, a single digit. It also keeps the index
  // arithmetic below from going under zero.
  if (text.size() < fixed + 1 || text.compare(text.size() - kEnding.size(), kEnding.size(),
                                              Native(kEnding)) != 0) {
    return false;
  }
  const std::size_t random_start = text.size() - kEnding.size() - kRandomDigits;
  std::uint64_t random = 0;
  // Runs from the last digit to the first because the lowest digit was written first: 11000000
  // gives 1 * 36 + 1 = 37.
  for (std::size_t i = random_start + kRandomDigits; i-- > random_start;) {
    const auto unit = static_cast<std::uint32_t>(text[i]);
    const std::string_view digits(kDigits);
    const std::size_t digit = unit < 0x80 ? digits.find(static_cast<char>(unit)) : digits.npos;
    if (digit == digits.npos) return false;
    random = random * 36 + digit;
  }
  if (text[random_start - 1] != '-') return false;
  std::size_t process_start = random_start - 1;
  std::uint64_t process = 0;
  while (process_start > 0 && text[process_start - 1] >= '0' && text[process_start - 1] <= '9') {
    --process_start;
  }
  // At least one digit is required and at most 19 are accepted: the largest such number,
  // 9999999999999999999, still fits in 64 bits, so the sum below cannot overflow.
  if (process_start == random_start - 1 || random_start - 1 - process_start > 19) return false;
  for (std::size_t i = process_start; i < random_start - 1; ++i) {
    process = process * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  // Only the name this program would have made: nothing else is touched.
  return TemporaryNameFor(target, process, random).native() == text &&
         process != native_detail::CurrentProcess() && native_detail::ProcessIsGone(process);
}

// Destroying the object after a move that was not undone keeps the new version and drops the
// previous one.
TemporaryFile::~TemporaryFile() {
  LetPreviousGo();
  Discard();
}

// System codes are translated by the platform's own function; an error of another category counts
// only if it maps to a generic condition, and becomes EIO otherwise.
int native_detail::ErrnoOf(const std::error_code& error) {
  if (error.category() == std::system_category()) return native_detail::ErrorOfSystemCode(error.value());
  const std::error_condition condition = error.default_error_condition();
  return condition.category() == std::generic_category() ? condition.value() : EIO;
}

using native_detail::ErrnoOf;

// Gives the existing `file` a second, temporary name in the target's folder. Leftovers of ended
// runs are cleared first.
int TemporaryFile::LinkTo(const WriteTarget& file, const std::filesystem::path& target) {
  folder_ = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
  target_ = target;
  native_detail::RemoveLeftovers(folder_, target_);
  const int error = native_detail::MakeUnderFreshName(
      folder_, target_,
      [&](const std::filesystem::path& name) {
        std::error_code made;
        std::filesystem::create_hard_link(file.path, name, made);
        return made ? ErrnoOf(made) : 0;
      },
      path_);
  if (error != 0) {
    path_.clear();
    return error;
  }
  lock_ = native_detail::HoldSecondName(path_);
  // Registered only now that `path_` has its final value, since the table keeps a pointer into it.
  registered_ = RegisterTemporaryFile(path_);
  return 0;
}

// A second hard link keeps the old file's content reachable once the target name is replaced.
// Afterwards a filled `previous_` means the move can be undone, a false `replaced_existing_` that
// nothing was there, and an empty `previous_` with a true `replaced_existing_` that there is no
// way back.
void TemporaryFile::KeepPrevious() {
  std::error_code error;
  // A look that fails counts as a file there: never undone by a removal.
  replaced_existing_ = std::filesystem::symlink_status(target_, error).type() !=
                       std::filesystem::file_type::not_found;
  if (!replaced_existing_) return;
  // Where no link can be made the move simply cannot be undone.
  const int link_error = native_detail::MakeUnderFreshName(
      folder_, target_,
      [&](const std::filesystem::path& name) {
        std::error_code made;
        std::filesystem::create_hard_link(target_, name, made);
        return made ? ErrnoOf(made) : 0;
      },
      previous_);
  if (link_error != 0) {
    previous_.clear();
    return;
  }
  previous_hold_ = native_detail::HoldSecondName(previous_);
  // Until the move, the previous file is still at the target: a signal
  // need only remove this second name.
  if (!RegisterTemporaryFile(previous_)) {
    DiscardTemporaryFile(previous_);
    previous_.clear();
    native_detail::LetGoOfHold(std::exchange(previous_hold_, -1));
  }
}

// The wait comes before the exclusion, so handlers are not held up by it. If the move fails,
// `moved_` is still false and LetPreviousGo only removes the second name.
int TemporaryFile::MoveOverTarget() {
  if (const int error = WaitUntilReplaceable(); error != 0) return error;
  // From the second name to the registration of what a handler must undo.
  const native_detail::HandlerExclusion exclusion;
  KeepPrevious();
  if (const int error = MoveIntoPlace(); error != 0) {
    LetPreviousGo();
    return error;
  }
  moved_ = true;
  if (!previous_.empty()) {
    // From here a signal must move the previous version back instead of deleting its second name,
    // so the path changes tables.
    RegisterRestore(previous_, target_);
    UnregisterTemporaryFile(previous_);
  } else if (!replaced_existing_) {
    // Nothing was there: a signal takes the new file away again.
    RegisterTemporaryFile(target_);
  }
  return 0;
}

// Without a move there is nothing to undo and the call succeeds, also when repeated after a
// success.
int TemporaryFile::PutPreviousBack() {
  if (!moved_) return 0;
  const native_detail::HandlerExclusion exclusion;
  std::error_code error;
  if (!previous_.empty()) {
    if (const int move_error = native_detail::ReplaceInOneStep(previous_, target_); move_error != 0) {
      // The user's only copy of that version, maybe: never removed as a
      // temporary name from now on.
      UnregisterRestore(previous_);
      UnregisterTemporaryFile(previous_);
      native_detail::LetGoOfHold(std::exchange(previous_hold_, -1));
      // Moved only after both tables have let go of it, as they find an entry by the address of
      // its characters.
      kept_previous_ = std::move(previous_);
      previous_.clear();
      moved_ = false;
      return move_error;
    }
    UnregisterRestore(previous_);
    previous_.clear();
    native_detail::LetGoOfHold(std::exchange(previous_hold_, -1));
  } else if (!replaced_existing_) {
    std::filesystem::remove(target_, error);
    // `moved_` stays true here, so the call can be repeated. A target that is already gone is no
    // error for remove.
    if (error) return ErrnoOf(error);
    UnregisterTemporaryFile(target_);
  } else {
    return ENOENT;  // the previous file could not be kept
  }
  moved_ = false;
  return 0;
}

// Unregistering comes before `previous_` is cleared, because the slots are matched by its
// character pointer. If no file was there before, the target leaves the table so that a later
// signal does not remove the new version.
void TemporaryFile::LetPreviousGo() noexcept {
  const native_detail::HandlerExclusion exclusion;
  if (!previous_.empty()) {
    UnregisterRestore(previous_);
    UnregisterTemporaryFile(previous_);
    DiscardTemporaryFile(previous_);
    previous_.clear();
    native_detail::LetGoOfHold(std::exchange(previous_hold_, -1));
  } else if (moved_ && !replaced_existing_) {
    UnregisterTemporaryFile(target_);
  }
  moved_ = false;
}

void TemporaryFile::Discard() noexcept {
  const native_detail::HandlerExclusion exclusion;
  stream_.reset();  // an unnamed file goes with its last descriptor
  if (!path_.empty()) DiscardTemporaryFile(path_);
  ReleaseLock();
  if (registered_) UnregisterTemporaryFile(path_);
  registered_ = false;
  path_.clear();
}

// Flushing separately keeps the reason of a failed write apart from that of the close, and the
// flush error wins. The file is closed in either case. Clearing errno first keeps an older value
// from being reported; EIO stands in when none was set.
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

namespace {

void EnsureCleanupHandlers() {
  static std::once_flag installed;
  std::call_once(installed, native_detail::InstallCleanupHandlers);
}

}  // namespace

// Claims the first free slot in one atomic step, so threads need no lock. Returns false when all
// eight are taken; the file is then unknown to the handlers.
bool RegisterTemporaryFile(const std::filesystem::path& path) noexcept {
  EnsureCleanupHandlers();
  for (auto& slot : native_detail::registered_temporary_files) {
    const native_detail::NativeChar* expected = nullptr;
    if (slot.compare_exchange_strong(expected, path.c_str())) return true;
  }
  return false;
}

// Compares addresses, not text: an equal path held in another object is not found, and the call
// then does nothing.
void UnregisterTemporaryFile(const std::filesystem::path& path) noexcept {
  for (auto& slot : native_detail::registered_temporary_files) {
    const native_detail::NativeChar* expected = path.c_str();
    if (slot.compare_exchange_strong(expected, nullptr)) return;
  }
}

bool RegisterRestore(const std::filesystem::path& previous,
                     const std::filesystem::path& target) noexcept {
  EnsureCleanupHandlers();
  for (native_detail::Restore& slot : native_detail::registered_restores) {
    const native_detail::NativeChar* expected = nullptr;
    if (slot.target.compare_exchange_strong(expected, target.c_str())) {
      slot.previous.store(previous.c_str());
      return true;
    }
  }
  return false;
}

// `target` is cleared last because that frees the slot; the other way round, a new owner's
// `previous` could be overwritten or mixed with the old one.
void UnregisterRestore(const std::filesystem::path& previous) noexcept {
  for (native_detail::Restore& slot : native_detail::registered_restores) {
    const native_detail::NativeChar* expected = previous.c_str();
    if (slot.previous.compare_exchange_strong(expected, nullptr)) {
      slot.target.store(nullptr);
      return;
    }
  }
}

// The program's own error numbers have fixed texts; all others go to the platform.
std::string SystemErrorText(int error_number) {
  switch (error_number) {
    case kErrorFileInUse:
      return "The file is open in another program";
    case kErrorNotRegularFile:
      return "Not a regular file";
    case kErrorChangedWhileRead:
      return "The file changed while it was read";
    case kErrorUnsafeLink:
      return "A link in a folder that everyone may write (with the sticky bit) is followed "
             "only when it is yours or the folder owner's";
    default:
      return native_detail::ErrnoText(error_number);
  }
}

}  // namespace quorvane
