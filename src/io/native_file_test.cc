#include "io/native_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "io/atomic_file_writer.h"
#include "io/native_file_platform.h"
#include "io/native_path.h"
#include "testing/scratch_directory.h"

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// A process number no running process has: the biggest any system gives is
// far below it, yet it fits every system's type.
constexpr std::uint64_t kGoneProcess = 2147483000;

TEST(TemporaryNameTest, FitsTheSystemsLimitWithoutCuttingACharacter) {
  // Short names are kept whole; a name as long as the system allows is cut,
  // never inside a character (two-byte é in UTF-8; one unit in UTF-16).
  const fs::path short_name = TemporaryNameFor("folder/new.dat", 1234, 0);
  EXPECT_EQ(short_name, fs::path("new.dat.quorvane-1234-00000000.tmp"));
  for (const std::size_t length : {200u, 233u, 234u, 255u}) {
    const std::string name = std::string(length - 2, 'n') + "\xC3\xA9";  // ends in é
    const fs::path temporary =
        TemporaryNameFor(fs::path(std::u8string(name.begin(), name.end())), 4194304, 12345);
    EXPECT_LE(temporary.native().size(), 255u) << length;
    const std::u8string utf8 = temporary.u8string();
    const std::string text(utf8.begin(), utf8.end());
    EXPECT_EQ(text.substr(text.size() - 4), ".tmp");
    // What is kept of the name is its start, in whole characters.
    const std::size_t kept = text.find(".quorvane-4194304-");
    EXPECT_EQ(text.substr(0, kept), name.substr(0, kept));
    EXPECT_NE(kept, name.size() - 1) << text;
  }
}

TEST(TemporaryNameTest, OnlyThisProgramsNamesOfEndedProcessesAreLeftovers) {
  const fs::path target = "new.dat";
  struct Case {
    fs::path name;
    bool leftover;
  };
  const Case cases[] = {
      {TemporaryNameFor(target, kGoneProcess, 99), true},
      {TemporaryNameFor(fs::path(std::string(250, 'x')), kGoneProcess, 7), false},  // another file's
      {TemporaryNameFor(target, kGoneProcess, 99).native() + fs::path("x").native(), false},
      {"new.dat.quorvane-abc.tmp", false},           // an older name form, never ours to judge
      {"new.dat.quorvane--00000000.tmp", false},     // no process
      {"new.dat", false},
      {"other.dat.quorvane-2147483000-00000000.tmp", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsLeftoverOf(target, c.name), c.leftover) << c.name;
  const fs::path long_target = fs::path(std::string(250, 'x'));
  EXPECT_TRUE(IsLeftoverOf(long_target, TemporaryNameFor(long_target, kGoneProcess, 7)));
}

TEST(TemporaryNameTest, TheFilesOfRunningProcessesAreNoLeftovers) {
  // This process is running; so is the system's first on POSIX.
  EXPECT_FALSE(IsLeftoverOf("new.dat", TemporaryNameFor("new.dat", native_detail::CurrentProcess(), 5)));
#if defined(__unix__) || defined(__APPLE__)
  EXPECT_FALSE(IsLeftoverOf("new.dat", TemporaryNameFor("new.dat", 1, 5)));
#endif
}

TEST(TemporaryFileTest, TheNextRunRemovesALeftoverOfAnEndedRun) {
  ScratchDirectory dir;
  const fs::path target = dir.Write("new.dat", "previous\r\n");
  const fs::path leftover = dir.Write(TemporaryNameFor(target, kGoneProcess, 3).string(), "half");
  const fs::path kept = dir.Write("new.dat.quorvane-notes.tmp", "someone's own file");
  WriteTarget write_target;
  ASSERT_EQ(FindWriteTarget(target, write_target), 0);
  TemporaryFile temporary;
  ASSERT_EQ(temporary.Create(write_target), 0);
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::exists(kept));
}

#if defined(__unix__) || defined(__APPLE__)
// A run in another PID namespace (a container sharing the folder) has a
// process number this one cannot see: the lock it holds on its temporary
// file keeps that file from being taken for a leftover.
TEST(TemporaryFileTest, ALeftoverThatALiveRunHoldsStays) {
  ScratchDirectory dir;
  const fs::path target = dir.Write("new.dat", "previous\r\n");
  const fs::path held = dir.Write(TemporaryNameFor(target, kGoneProcess, 3).string(), "live");
  const int holder = open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  WriteTarget write_target;
  ASSERT_EQ(FindWriteTarget(target, write_target), 0);
  {
    TemporaryFile temporary;
    ASSERT_EQ(temporary.Create(write_target), 0);
    EXPECT_TRUE(fs::exists(held));
    // And this run's own file is held while it is written.
    ASSERT_EQ(temporary.Close(), 0);
    const int other = open(temporary.path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
  }
  close(holder);
  TemporaryFile next;
  ASSERT_EQ(next.Create(write_target), 0);
  EXPECT_FALSE(fs::exists(held));
}

// The second names a run gives existing files (the replaced file kept until
// both files are in place, a backup's link before it gets its name) are
// held as its temporary files are: a run in another PID namespace, to which
// this run's process number means nothing, never removes them. Both at once
// name the same file, so neither hold may keep out the other.
TEST(TemporaryFileTest, SecondNamesOfALiveRunAreHeld) {
  ScratchDirectory dir;
  const fs::path target = dir.Write("new.dat", "previous\r\n");
  WriteTarget write_target;
  ASSERT_EQ(FindWriteTarget(target, write_target), 0);
  const auto second_names = [&] {
    std::vector<fs::path> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
      if (entry.path().filename().string().find(".quorvane-") != std::string::npos) {
        names.push_back(entry.path());
      }
    }
    return names;
  };
  const auto removable = [](const fs::path& name) {
    const int other = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (other < 0) return false;
    const bool free = flock(other, LOCK_EX | LOCK_NB) == 0;
    close(other);
    return free;
  };

  TemporaryFile backup_link;
  ASSERT_EQ(backup_link.LinkTo(write_target, dir.path() / "new.dat~"), 0);
  TemporaryFile replacement;
  ASSERT_EQ(replacement.Create(write_target), 0);
  ASSERT_EQ(replacement.Close(), 0);
  ASSERT_EQ(replacement.MoveOverTarget(), 0);
  const std::vector<fs::path> held = second_names();
  ASSERT_EQ(held.size(), 2u);  // the backup's link and the replaced file, one file
  for (const fs::path& name : held) {
    EXPECT_FALSE(removable(name)) << name;
    native_detail::RemoveUnlessHeld(name);
    EXPECT_TRUE(fs::exists(name)) << name;
  }
  ASSERT_EQ(backup_link.MoveOverTarget(), 0);
  replacement.LetPreviousGo();
  EXPECT_EQ(second_names(), std::vector<fs::path>{});
  EXPECT_EQ(ScratchDirectory::Read(dir.path() / "new.dat~"), "previous\r\n");
  EXPECT_TRUE(removable(dir.path() / "new.dat~"));  // nothing held once the run lets go
}

// A terminating signal taken by another thread while a file is moved and
// registered waits until the registration is complete, then removes what it
// names; after it no file moves again. Without that, a window whose run
// thread is putting its files in place could be left with one of them new.
TEST(HandlerExclusionTest, AHandlerOnAnotherThreadWaitsForTheSectionAndEndsWhatFollows) {
  ScratchDirectory dir;
  static fs::path registered;
  registered = dir.path() / "registered.tmp";
  const fs::path section_done = dir.path() / "section-done";
  const fs::path after = dir.path() / "after";
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    RegisterTemporaryFile(dir.path() / "none");  // installs the handlers
    UnregisterTemporaryFile(dir.path() / "none");
    std::thread taker([] {
      for (;;) pause();
    });
    taker.detach();
    {
      const native_detail::HandlerExclusion section;
      kill(getpid(), SIGTERM);  // held back here, so the other thread takes it
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      dir.Write("registered.tmp", "new");
      RegisterTemporaryFile(registered);
      dir.Write("section-done", "done");
    }
    {
      const native_detail::HandlerExclusion next;
      dir.Write("after", "moved after the handler");
    }
    _exit(0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(fs::exists(section_done));
  EXPECT_FALSE(fs::exists(registered));
  EXPECT_FALSE(fs::exists(after));
}
#endif

// Looked at without being opened: under Wine a file open anywhere cannot
// be replaced, so the look itself must not open it.
bool IsThere(const fs::path& path) {
#ifdef _WIN32
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
#endif
}

// A reader looking at the target while it is replaced again and again
// always finds a file there: the replacement is one step, never a removal
// followed by a move (Windows' ReplaceFileW is one under Wine).
TEST(MoveOverTargetTest, TheTargetIsNeverAbsentWhileItIsReplaced) {
  ScratchDirectory dir;
  const fs::path target = dir.Write("new.dat", "previous\r\n");
  std::atomic<bool> done{false};
  std::atomic<long> looks{0};
  std::atomic<long> absent{0};
  std::thread watcher([&] {
    while (!done) {
      if (!IsThere(target)) ++absent;
      ++looks;
    }
  });
  for (int round = 0; round < 300; ++round) {
    WriteTarget write_target;
    TemporaryFile file;
    int error = FindWriteTarget(target, write_target);
    if (error == 0) error = file.Create(write_target);
    if (error == 0) error = file.KeepAttributesOf(target);
    if (error == 0 && std::fputs("new\r\n", file.stream()) < 0) error = EIO;
    if (error == 0) error = file.Close();
    if (error == 0) error = file.MoveOverTarget();
    file.LetPreviousGo();
    if (error != 0) {
      ADD_FAILURE() << "replace #" << round << ": " << SystemErrorText(error);
      break;
    }
  }
  done = true;
  watcher.join();
  EXPECT_EQ(absent, 0) << "in " << looks << " looks";
  EXPECT_GT(looks, 0);
}

#ifdef _WIN32
// A Windows error passes as the errno value that stands for exactly it, or
// as itself; either way code that tells failures apart by errno value
// still can, and the text is Windows' own.
TEST(WindowsErrorTest, KeepsItsCodeAndItsKind) {
  struct Case {
    int error_number;
    int errno_value;
    const char* text;  // Windows' text, as Wine's table words it; "" where it has none
  };
  const Case cases[] = {
      {ENOENT, ENOENT, ""},
      {kWindowsErrorBase + ERROR_PATH_NOT_FOUND, ENOENT, "Path not found."},
      {kWindowsErrorBase + ERROR_BAD_NETPATH, ENOENT, "Bad network path."},
      {kWindowsErrorBase + ERROR_BAD_NET_NAME, ENOENT, "Bad network name."},
      {kWindowsErrorBase + ERROR_ALREADY_EXISTS, EEXIST, "File already exists."},
      {kWindowsErrorBase + ERROR_PRIVILEGE_NOT_HELD, EACCES, ""},
      {kWindowsErrorBase + ERROR_INVALID_HANDLE, EIO, "Invalid handle."},
      {kErrorFileInUse, kErrorFileInUse, "The file is open in another program"},
  };
  const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  for (const Case& c : cases) {
    EXPECT_EQ(ErrnoValueOf(c.error_number), c.errno_value) << c.error_number;
    const std::string text = SystemErrorText(c.error_number);
    EXPECT_TRUE(!text.empty() && text.back() != '\n' && text.find("Unknown error") == std::string::npos)
        << text;
    if (wine && *c.text != '\0') {
      EXPECT_EQ(text, c.text);
    }
  }
  // Reasons told apart that errno values lumped together.
  EXPECT_NE(SystemErrorText(ENOENT), SystemErrorText(kWindowsErrorBase + ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(SystemErrorText(kWindowsErrorBase + 0xFFFFFF), "Windows error 16777215");
}

// Under Wine: the host's name of `path`; empty elsewhere.
std::wstring HostNameOf(const fs::path& path) {
  using UnixNameOf = char*(CDECL*)(const wchar_t*);
  const auto unix_name_of = reinterpret_cast<UnixNameOf>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unix_name_of == nullptr) return {};
  char* unix_name = unix_name_of(path.c_str());
  if (unix_name == nullptr) return {};
  std::wstring name = fs::path(unix_name).native();
  HeapFree(GetProcessHeap(), 0, unix_name);
  return name;
}

// Under Wine: runs `command` in the host's shell and returns once it is
// done, which the file `done` it makes last tells (Wine does not wait for
// a program of the host); false when it cannot be run or did not finish.
bool RunOnWineHost(const std::wstring& command, const fs::path& done) {
  std::wstring line = L"sh -c \"" + command + L" && : > '" + HostNameOf(done) + L"'\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (int wait = 0; wait < 1000 && !fs::exists(done); ++wait) Sleep(10);
  std::error_code error;
  return fs::remove(done, error);
}

// Symbolic links made for a test: by the system's call, or under Wine,
// whose call (8.0) answers that it made a link and makes none, as links of
// the host (by its ln), which Wine follows as Linux does. Those go with it,
// and so do other files made on the host: Wine cannot remove a link of the
// host (it removes the target) nor a file it does not see.
class TestLinks {
 public:
  ~TestLinks() {
    for (const fs::path& made : on_host_) {
      RunOnWineHost(L"rm -f '" + HostNameOf(made) + L"'", made.native() + L".removed");
    }
  }
  // Makes `made` a link to the path `to`; sets `why` and returns false when
  // neither way can.
  bool Make(const fs::path& made, const std::wstring& to, std::string& why) {
    if (CreateSymbolicLinkW(made.c_str(), to.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
        GetFileAttributesW(made.c_str()) != INVALID_FILE_ATTRIBUTES) {
      return true;
    }
    if (HostNameOf(made).empty()) {
      why = "the system lets this process make no link (Windows error " +
            std::to_string(GetLastError()) + ")";
      return false;
    }
    return MakeOnWineHost(made, L"ln -s '" + to + L"'", why);
  }
  // Under Wine: makes `made` on the host by `command` followed by its host
  // name ("mkfifo", "ln -s 'target'").
  bool MakeOnWineHost(const fs::path& made, const std::wstring& command, std::string& why) {
    const std::wstring host_name = HostNameOf(made);
    if (host_name.empty() ||
        !RunOnWineHost(command + L" '" + host_name + L"'", made.native() + L".made")) {
      why = "nothing can be made on the host (only under Wine)";
      return false;
    }
    on_host_.push_back(made);
    return true;
  }

 private:
  std::vector<fs::path> on_host_;
};

// Under Wine a host's link to a device or a pipe reads as absent to every
// look but opening it: it is no regular file, as on Linux, where a run
// would otherwise put a file in the link's place or fail only when
// replacing it.
TEST(WriteTargetTest, AHostsLinkToADeviceOrPipeIsNoRegularFile) {
  ScratchDirectory dir;
  TestLinks made;
  const fs::path to_full = dir.path() / "to-full.dat";
  const fs::path to_fifo = dir.path() / "to-fifo.dat";
  std::string why;
  if (!made.MakeOnWineHost(dir.path() / "fifo", L"mkfifo", why) ||
      !made.MakeOnWineHost(to_full, L"ln -s /dev/full", why) ||
      !made.MakeOnWineHost(to_fifo, L"ln -s fifo", why)) {
    GTEST_SKIP() << why;
  }
  for (const fs::path& path : {to_full, to_fifo}) {
    for (const LinkSearch search : {LinkSearch::kLooksOnly, LinkSearch::kMayMakeTheTarget}) {
      WriteTarget found;
      EXPECT_EQ(FindWriteTarget(path, found, search), kErrorNotRegularFile) << path;
    }
  }
}

// The cross toolchain's std::filesystem does not see Windows' symbolic
// links: the file layer must, or a new path that is a link would be
// replaced by a file instead of written through, also where the link's
// target does not exist yet (which Wine hides from every look at a link
// of the host). Needs the right to make links (developer mode, an
// administrator, or Wine).
TEST(WriteTargetTest, AWindowsLinkIsWrittenThroughToItsTarget) {
  ScratchDirectory dir;
  const fs::path target = dir.Write("target.dat", "previous\r\n");
  const fs::path link = dir.path() / "link.dat";
  const fs::path dangling = dir.path() / "dangling.dat";
  const fs::path later = dir.path() / "later.dat";
  TestLinks links;
  std::string why;
  if (!links.Make(link, L"target.dat", why) || !links.Make(dangling, L"later.dat", why)) {
    GTEST_SKIP() << why;
  }
  WriteTarget found;
  ASSERT_EQ(FindWriteTarget(dangling, found, LinkSearch::kMayMakeTheTarget), 0);
  EXPECT_TRUE(SamePathText(found.path, later)) << found.path;
  EXPECT_FALSE(found.exists);
  EXPECT_FALSE(fs::exists(later)) << "the look left the target made";

  ASSERT_EQ(FindWriteTarget(link, found), 0);
  EXPECT_TRUE(SamePathText(found.path, target)) << found.path;
  EXPECT_TRUE(found.exists);
  for (const fs::path& written : {link, dangling}) {
    AtomicFileWriter writer({written, "new .DAT file"});
    writer.WriteLine("new");
    writer.Complete();
    writer.Commit();
  }
  EXPECT_EQ(ScratchDirectory::Read(target), "new\r\n");
  EXPECT_EQ(ScratchDirectory::Read(later), "new\r\n");
  // Each path still leads to its target: the links were not replaced by files.
  for (const auto& [written, file] : {std::pair{link, target}, std::pair{dangling, later}}) {
    FileIdentity through_link;
    FileIdentity of_file;
    ASSERT_TRUE(IdentityOfPath(written, through_link) && IdentityOfPath(file, of_file)) << written;
    EXPECT_TRUE(through_link == of_file) << written << " was replaced by a file";
  }
}

// The access list of `path` as Windows reads it (SDDL); empty when it
// cannot be read.
std::wstring AccessListOf(const fs::path& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return {};
  }
  wchar_t* text = nullptr;
  std::wstring list;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                           DACL_SECURITY_INFORMATION, &text, nullptr)) {
    list = text;
    LocalFree(text);
  }
  LocalFree(descriptor);
  return list;
}

// This process's user, as SDDL names it.
std::wstring CurrentUser() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  alignas(TOKEN_USER) char buffer[256];
  DWORD size = 0;
  const bool known = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size) != 0;
  CloseHandle(token);
  wchar_t* text = nullptr;
  if (!known || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
    return {};
  }
  std::wstring user = text;
  LocalFree(text);
  return user;
}

// Sets the access list of `path` as given, by the system's own call (the
// library's would add the folder's entries under Wine).
bool SetAccessList(const fs::path& path, const std::wstring& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return false;
  }
  const bool set = SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor) != 0;
  LocalFree(descriptor);
  return set;
}

void WriteThroughWriter(const fs::path& path) {
  AtomicFileWriter writer({path, "new .DAT file"});
  writer.WriteLine("new");
  writer.Complete();
  writer.PrepareCommit();
  writer.Commit();
  writer.Confirm();
}

// Until it gets the replaced file's list, a temporary file is open to its
// owner alone, yet theirs to write and remove: a run killed in that moment
// leaves nothing its user cannot remove (under Wine the owner's entry alone
// gave mode 0000, which reads as read-only).
TEST(AccessListTest, ATemporaryFileIsItsOwnersAloneUntilItGetsTheReplacedFilesList) {
  ScratchDirectory dir;
  const fs::path target = dir.Write("new.dat", "previous\r\n");
  WriteTarget write_target;
  ASSERT_EQ(FindWriteTarget(target, write_target), 0);
  TemporaryFile file;
  ASSERT_EQ(file.Create(write_target), 0);
  const std::wstring list = AccessListOf(file.path());
  EXPECT_EQ(list.find(L";;;WD)"), std::wstring::npos) << list;
  EXPECT_EQ(GetFileAttributesW(file.path().c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  ASSERT_EQ(file.Close(), 0);
  EXPECT_TRUE(DeleteFileW(file.path().c_str())) << GetLastError();
}

// A replaced file's access list is the new file's: one closed to all but
// its user stays closed (the fault: the folder's list, open to everyone),
// one as its folder made it stays that. A new path gets what any new file
// in its folder gets. Wine keeps a list as Unix permission bits, so that
// only what they can tell shows here: its owner's entry gives the group the
// owner's bits on the disk, and inherited entries never occur.
TEST(AccessListTest, AReplacedFileKeepsItsListAndANewFileGetsItsFoldersOwn) {
  ScratchDirectory dir;
  const std::wstring user = CurrentUser();
  ASSERT_FALSE(user.empty());
  const std::pair<const char*, std::wstring> lists[] = {
      {"as its folder made it", L""},
      {"closed to others", L"D:P(A;;FA;;;SY)(A;;FA;;;" + user + L")"},
  };
  for (const auto& [label, sddl] : lists) {
    const fs::path target = dir.Write("new.dat", "previous\r\n");
    if (!sddl.empty()) {
      ASSERT_TRUE(SetAccessList(target, sddl)) << label;
    }
    const std::wstring before = AccessListOf(target);
    ASSERT_FALSE(before.empty()) << label;
    if (!sddl.empty()) {
      EXPECT_EQ(before.find(L";;;WD)"), std::wstring::npos) << label;
    }
    WriteThroughWriter(target);
    EXPECT_EQ(ScratchDirectory::Read(target), "new\r\n") << label;
    EXPECT_EQ(AccessListOf(target), before) << label;
    fs::remove(target);
  }
  const fs::path plain = dir.Write("plain.dat", "made as any file\r\n");
  const fs::path fresh = dir.path() / "fresh.dat";
  WriteThroughWriter(fresh);
  EXPECT_EQ(AccessListOf(fresh), AccessListOf(plain));
}
#endif

}  // namespace
}  // namespace quorvane
