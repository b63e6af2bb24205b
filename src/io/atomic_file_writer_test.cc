#include "io/atomic_file_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "io/native_file.h"
#include "io/native_path.h"
#include "errors/generation_error.h"
#include "testing/scratch_directory.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/xattr.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <tuple>
#endif

namespace quorvane {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

bool RunningAsRoot() {
#if defined(__unix__) || defined(__APPLE__)
  return geteuid() == 0;
#else
  return false;
#endif
}

// Writes "new" to `path` and commits; returns the error's description, or
// "" when the file was replaced.
std::string WriteNew(const fs::path& path) {
  try {
    AtomicFileWriter writer({path, "new .DAT file"});
    writer.WriteLine("new");
    writer.Complete();
    writer.Commit();
    return "";
  } catch (const GenerationError& error) {
    return error.description();
  }
}

class AtomicFileWriterTest : public testing::Test {
 protected:
  ScratchDirectory dir_;
};

TEST_F(AtomicFileWriterTest, ReplacesTheFileOnlyWhenCommitted) {
  const fs::path path = dir_.Write("new.dat", "previous\r\n");
  {
    AtomicFileWriter writer({path, "new .DAT file"});
    writer.WriteLine("first");
    writer.WriteLines(std::string(100000, 'x') + "\r\n");
    writer.Complete();
    // Until the commit the file is untouched; the complete new version lies
    // beside it under a name that shows whose it is.
    EXPECT_EQ(ScratchDirectory::Read(path), "previous\r\n");
    const std::string temporary = writer.temporary().filename().string();
    EXPECT_EQ(temporary.rfind("new.dat.quorvane-", 0), 0u) << temporary;
    EXPECT_EQ(FileNames(dir_.path()).size(), 2u);
    writer.Commit();
  }
  EXPECT_EQ(ScratchDirectory::Read(path), "first\r\n" + std::string(100000, 'x') + "\r\n");
  EXPECT_EQ(FileNames(dir_.path()), std::vector<std::string>{"new.dat"});
}

// Whether it was given up while being written or once complete (when
// another file of the run failed), the new version leaves nothing behind.
TEST_F(AtomicFileWriterTest, AbandonedWritingLeavesNoTrace) {
  const fs::path kept = dir_.Write("kept.dat", "previous\r\n");
  const fs::path absent = dir_.path() / "absent.dat";
  for (const bool complete : {false, true}) {
    for (const fs::path& path : {kept, absent}) {
      AtomicFileWriter writer({path, "new .DAT file"});
      writer.WriteLines(std::string(200000, 'y'));
      if (complete) writer.Complete();
    }
    EXPECT_EQ(ScratchDirectory::Read(kept), "previous\r\n");
    EXPECT_FALSE(fs::exists(absent));
    EXPECT_EQ(FileNames(dir_.path()), std::vector<std::string>{"kept.dat"}) << complete;
  }
}

// Two complete writers tell whether they would replace one file: the same
// path, or two paths that reach one folder (here through a link to it,
// where links can be made; a bind mount looks the same to the writers).
TEST_F(AtomicFileWriterTest, TellsWhenTwoWritersWouldReplaceOneFile) {
  const fs::path real = dir_.path() / "real";
  fs::create_directory(real);
  dir_.Write("real/new.dat", "previous\r\n");
  const auto complete_writer = [](const fs::path& path) {
    auto writer = std::make_unique<AtomicFileWriter>(NamedFile{path, "new .DAT file"});
    writer->WriteLine("new");
    writer->Complete();
    return writer;
  };
  const auto direct = complete_writer(real / "new.dat");
  const auto again = complete_writer(real / "new.dat");
  const auto other_file = complete_writer(real / "other.dat");
  const auto other_folder = complete_writer(dir_.path() / "new.dat");
  EXPECT_TRUE(direct->ReplacesSameFileAs(*again));
  EXPECT_FALSE(direct->ReplacesSameFileAs(*other_file));
  EXPECT_FALSE(direct->ReplacesSameFileAs(*other_folder));
  EXPECT_FALSE(other_folder->ReplacesSameFileAs(*direct));

  const fs::path link = dir_.path() / "link";
  std::error_code error;
  fs::create_directory_symlink(real, link, error);
  if (error) return;  // Wine, and Windows without the right to make links
  const auto through_link = complete_writer(link / "new.dat");
  EXPECT_TRUE(direct->ReplacesSameFileAs(*through_link));
  EXPECT_TRUE(through_link->ReplacesSameFileAs(*direct));
  EXPECT_FALSE(through_link->ReplacesSameFileAs(*other_file));
  EXPECT_FALSE(other_folder->ReplacesSameFileAs(*through_link));
}

TEST_F(AtomicFileWriterTest, KeepsPermissionsAndFollowsLinks) {
  const fs::path target = dir_.Write("target.dat", "previous\r\n");
  const fs::perms permissions = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(target, permissions);
  const fs::path link = dir_.path() / "link.dat";
  std::error_code error;
  fs::create_symlink("target.dat", link, error);
  if (error) GTEST_SKIP() << "cannot make links here: " << error.message();
  AtomicFileWriter writer({link, "new .DAT file"});
  writer.WriteLine("new");
  writer.Complete();
  writer.Commit();
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(ScratchDirectory::Read(target), "new\r\n");
  EXPECT_EQ(fs::status(target).permissions(), permissions);
}

// A file its owner made read-only is refused before anything is written,
// as writing in place would be (root may write any file on POSIX). Windows
// also refuses a file another program holds open without sharing its
// removal. Either way the file stays as it was and nothing is left beside it.
TEST_F(AtomicFileWriterTest, AFileThatMayNotBeWrittenIsLeftAsItWas) {
  const fs::path path = dir_.Write("new.dat", "previous\r\n");
  fs::permissions(path, fs::perms::owner_read);
  const bool may_write_any = !kWindowsPaths && RunningAsRoot();
  try {
    AtomicFileWriter writer({path, "new .DAT file"});
    writer.WriteLine("new");
    writer.Complete();
    writer.Commit();
    EXPECT_TRUE(may_write_any);
  } catch (const GenerationError& failure) {
    EXPECT_FALSE(may_write_any);
    EXPECT_EQ(failure.description(),
              "Cannot open the new .DAT file '" + path.string() + "': " + SystemErrorText(EACCES));
  }
  EXPECT_EQ(ScratchDirectory::Read(path), may_write_any ? "new\r\n" : "previous\r\n");
  EXPECT_EQ(FileNames(dir_.path()), std::vector<std::string>{"new.dat"});
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);

  if (!kWindowsPaths) return;
  std::ifstream reader(path, std::ios::binary);  // shares reading and writing only
  ASSERT_TRUE(reader.good());
  std::string error;
  {
    AtomicFileWriter writer({path, "new .DAT file"});
    writer.WriteLine("new");
    try {
      writer.Complete();
      writer.Commit();
    } catch (const GenerationError& failure) {
      error = failure.description();
    }
  }
  EXPECT_EQ(error, "Cannot replace the new .DAT file '" + path.string() +
                       "': The file is open in another program");
  EXPECT_EQ(FileNames(dir_.path()), std::vector<std::string>{"new.dat"});
}

// Nothing is made beside a device, pipe or folder, and nothing renamed over
// one, whether it is named or a link leads to it.
TEST_F(AtomicFileWriterTest, RefusesWhatIsNotARegularFile) {
  struct Case {
    fs::path path;
    std::string reason;
  };
  std::vector<Case> cases = {{dir_.path(), SystemErrorText(EISDIR)}};
#if defined(__unix__) || defined(__APPLE__)
  const fs::path fifo = dir_.path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  cases.push_back({fifo, "Not a regular file"});
  if (fs::exists("/dev/full")) cases.push_back({"/dev/full", "Not a regular file"});
  std::error_code error;
  fs::create_symlink(fifo, dir_.path() / "to-fifo", error);
  if (!error) cases.push_back({dir_.path() / "to-fifo", "Not a regular file"});
#endif
  const std::vector<std::string> before = FileNames(dir_.path());
  for (const Case& c : cases) {
    try {
      AtomicFileWriter writer({c.path, "new .DAT file"});
      ADD_FAILURE() << "accepted " << c.path;
    } catch (const GenerationError& error) {
      EXPECT_EQ(error.description(),
                "Cannot open the new .DAT file '" + c.path.string() + "': " + c.reason);
    }
  }
  EXPECT_EQ(FileNames(dir_.path()), before);
}

// A path with other hard links gets a new file, as with any editor that
// saves by renaming: the other links keep what they held.
TEST_F(AtomicFileWriterTest, OtherHardLinksKeepThePreviousContent) {
  const fs::path path = dir_.Write("new.dat", "previous\r\n");
  const fs::path other = dir_.path() / "other.dat";
  std::error_code error;
  fs::create_hard_link(path, other, error);
  if (error) GTEST_SKIP() << "cannot make hard links here: " << error.message();
  EXPECT_EQ(WriteNew(path), "");
  EXPECT_EQ(ScratchDirectory::Read(path), "new\r\n");
  EXPECT_EQ(ScratchDirectory::Read(other), "previous\r\n");
}

TEST_F(AtomicFileWriterTest, AnyNameTheSystemAcceptsCanBeWritten) {
  const fs::path path = dir_.path() / std::string(255, 'n');
  EXPECT_EQ(WriteNew(path), "");
  EXPECT_EQ(ScratchDirectory::Read(path), "new\r\n");
  EXPECT_EQ(WriteNew(path), "");  // and replaced
  EXPECT_EQ(FileNames(dir_.path()).size(), 1u);
}

#if defined(__unix__) || defined(__APPLE__)
constexpr uid_t kNobody = 65534;

// Runs `work` in a child process as the user nobody and returns what it
// returned ("" when it could not be run so).
std::string AsNobody(const std::function<std::string()>& work) {
  int channel[2];
  if (pipe(channel) != 0) return "";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string result = "<not run as nobody>";
    if (setgid(kNobody) == 0 && setuid(kNobody) == 0) result = work();
    if (write(channel[1], result.data(), result.size()) < 0) _exit(1);
    _exit(0);
  }
  close(channel[1]);
  std::string result;
  char buffer[512];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) result.append(buffer, n);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return result;
}

// Whether nobody may go into `folder` (not so in a private temporary
// folder).
bool NobodyReaches(const fs::path& folder) {
  return AsNobody([&] { return access(folder.c_str(), X_OK) == 0 ? "reached" : "not reached"; }) ==
         "reached";
}

struct stat StatusOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

// What a replaced file keeps: its owner and group where the runner may give
// them, its permission bits but never setuid or setgid, and nothing of the
// new content is readable beyond what the file allowed, whatever the umask.
TEST_F(AtomicFileWriterTest, KeepsOwnerGroupAndModeButNotSetuid) {
  const mode_t umask_before = umask(0);
  struct Case {
    mode_t mode;
    mode_t expected;
  };
  const Case cases[] = {{0600, 0600}, {0640, 0640}, {04755, 0755}, {02775, 0775}, {0400, 0400}};
  for (const Case& c : cases) {
    const fs::path path = dir_.Write("new.dat", "previous\r\n");
    const bool other_owner = RunningAsRoot();
    if (other_owner) {
      ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);  // after chown, which drops setuid
    const std::string error = WriteNew(path);
    if (c.mode == 0400 && !RunningAsRoot()) {
      EXPECT_NE(error, "");
      continue;
    }
    EXPECT_EQ(error, "") << std::oct << c.mode;
    const struct stat status = StatusOf(path);
    EXPECT_EQ(status.st_mode & 07777, c.expected) << std::oct << c.mode;
    if (other_owner) {
      EXPECT_EQ(status.st_uid, kNobody);
      EXPECT_EQ(status.st_gid, kNobody);
    }
    EXPECT_EQ(ScratchDirectory::Read(path), "new\r\n");
  }
  umask(umask_before);
}

TEST_F(AtomicFileWriterTest, TheTemporaryFileIsNoMoreReadableThanTheFile) {
  const mode_t umask_before = umask(0);
  const fs::path path = dir_.Write("new.dat", "previous\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  {
    AtomicFileWriter writer({path, "new .DAT file"});
    writer.WriteLine("secret");
    // Named or not, the file being written is its owner's alone.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_.path())) {
      EXPECT_EQ(StatusOf(entry.path()).st_mode & 0777, 0600u) << entry.path();
    }
  }
  umask(umask_before);
}

#ifdef __linux__
// The extended attribute of an access ACL as the kernel stores it: a
// version, then (tag, permissions, id) entries in the order of their tags.
std::string AccessListAttribute(
    std::initializer_list<std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>> entries) {
  std::string bytes;
  const auto put = [&bytes](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(2, 4);
  for (const auto& [tag, permissions, id] : entries) {
    put(tag, 2);
    put(permissions, 2);
    put(id, 4);
  }
  return bytes;
}

std::string AttributeOf(const fs::path& path, const char* name) {
  std::string value(256, '\0');
  const ssize_t size = getxattr(path.c_str(), name, value.data(), value.size());
  if (size < 0) return "<none>";
  value.resize(static_cast<std::size_t>(size));
  return value;
}

// What the replaced file allowed through its ACL and kept in its other
// attributes stays: a group the ACL shut out does not gain the file's
// group bits, and a user it let in keeps reading. So for root and, when the
// test runs as root, for nobody replacing a file of theirs, who may set
// these attributes only as the file's owner.
TEST_F(AtomicFileWriterTest, KeepsTheAccessListAndOtherAttributes) {
  struct Runner {
    const char* name;
    bool as_nobody;
    std::uint32_t let_in;  // the other user the ACL lets read
  };
  std::vector<Runner> runners = {{"this user", false, kNobody}};
  if (RunningAsRoot()) {
    ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
    if (NobodyReaches(dir_.path())) runners.push_back({"nobody", true, 0});
  }
  for (const Runner& runner : runners) {
    const fs::path path = dir_.Write("new.dat", "previous\r\n");
    if (runner.as_nobody) {
      ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    }
    constexpr std::uint32_t kUndefined = 0xFFFFFFFF;
    // user::rw- user:<let_in>:r-- group::--- mask::r-- other::---
    const std::string access_list = AccessListAttribute({{0x01, 6, kUndefined},
                                                         {0x02, 4, runner.let_in},
                                                         {0x04, 0, kUndefined},
                                                         {0x10, 4, kUndefined},
                                                         {0x20, 0, kUndefined}});
    if (setxattr(path.c_str(), "system.posix_acl_access", access_list.data(), access_list.size(),
                 0) != 0) {
      GTEST_SKIP() << "no access lists on this file system: " << std::strerror(errno);
    }
    const bool user_attributes = setxattr(path.c_str(), "user.quorvane.note", "kept", 4, 0) == 0;

    const std::string error =
        runner.as_nobody ? AsNobody([&] { return WriteNew(path); }) : WriteNew(path);

    EXPECT_EQ(error, "") << runner.name;
    EXPECT_EQ(ScratchDirectory::Read(path), "new\r\n") << runner.name;
    EXPECT_EQ(AttributeOf(path, "system.posix_acl_access"), access_list) << runner.name;
    EXPECT_EQ(StatusOf(path).st_mode & 0777, 0640u) << runner.name;  // the mask shows as the group bits
    if (runner.as_nobody) {
      EXPECT_EQ(StatusOf(path).st_uid, kNobody);
    }
    if (user_attributes) {
      EXPECT_EQ(AttributeOf(path, "user.quorvane.note"), "kept") << runner.name;
    }
  }
}
#endif

// Refusals that name their cause: a planted link in a shared folder (the
// kernel's own rule for such links, whatever it is set to) and a folder
// where no file can be made.
TEST_F(AtomicFileWriterTest, RefusesPlantedLinksAndNamesUnwritableFolders) {
  if (!RunningAsRoot()) GTEST_SKIP() << "making files of another user needs root";
  const fs::path shared = dir_.path() / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  const fs::path important = dir_.Write("important.dat", "important\r\n");
  const fs::path planted = shared / "new.dat";
  fs::create_symlink(important, planted);
  ASSERT_EQ(lchown(planted.c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(WriteNew(planted),
            "Cannot open the new .DAT file '" + planted.string() +
                "': A link in a folder that everyone may write (with the sticky bit) is followed "
                "only when it is yours or the folder owner's");
  EXPECT_EQ(ScratchDirectory::Read(important), "important\r\n");
  // The runner's own link there is followed, to the file it leads to.
  ASSERT_EQ(lchown(planted.c_str(), 0, 0), 0);
  EXPECT_EQ(WriteNew(planted), "");
  EXPECT_EQ(ScratchDirectory::Read(important), "new\r\n");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(planted)));

  ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
  if (!NobodyReaches(dir_.path())) GTEST_SKIP() << "the user nobody cannot reach " << dir_.path();
  const fs::path read_only = dir_.path() / "ro";
  fs::create_directory(read_only);
  const fs::path inside = dir_.Write("ro/new.dat", "previous\r\n");
  ASSERT_EQ(chmod(inside.c_str(), 0666), 0);
  ASSERT_EQ(chmod(read_only.c_str(), 0555), 0);
  EXPECT_EQ(AsNobody([&] { return WriteNew(inside); }),
            "Cannot create a file in the folder '" + read_only.string() +
                "' of the new .DAT file '" + inside.string() + "': Permission denied");
  // Nobody may not write a file of root's either (mode 644).
  const fs::path roots = dir_.Write("roots.dat", "previous\r\n");
  ASSERT_EQ(chmod(roots.c_str(), 0644), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
  EXPECT_EQ(AsNobody([&] { return WriteNew(roots); }),
            "Cannot open the new .DAT file '" + roots.string() + "': Permission denied");
  EXPECT_EQ(ScratchDirectory::Read(roots), "previous\r\n");
  // In a sticky folder nobody may write root's file but not rename over it,
  // which is told before anything is made.
  const fs::path colleagues = shared / "new.dis";
  dir_.Write("shared/new.dis", "previous\r\n");
  ASSERT_EQ(chmod(colleagues.c_str(), 0666), 0);
  EXPECT_EQ(AsNobody([&] { return WriteNew(colleagues); }),
            "Cannot open the new .DAT file '" + colleagues.string() +
                "': Operation not permitted");
  EXPECT_EQ(ScratchDirectory::Read(colleagues), "previous\r\n");
  EXPECT_EQ(FileNames(shared).size(), 2u);  // the link and the file
  ASSERT_EQ(chmod(read_only.c_str(), 0755), 0);
}
#endif

}  // namespace
}  // namespace quorvane
