#include "io/atomic_file_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "io/native_path.h"
#include "records/generation_error.h"
#include "testing/scratch_directory.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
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
    // Until the commit the file is untouched; the work in progress has a
    // name that shows whose it is.
    EXPECT_EQ(ScratchDirectory::Read(path), "previous\r\n");
    const std::string temporary = writer.temporary().filename().string();
    EXPECT_EQ(temporary.rfind("new.dat.quorvane-", 0), 0u) << temporary;
    EXPECT_EQ(FileNames(dir_.path()).size(), 2u);
    writer.Commit();
  }
  EXPECT_EQ(ScratchDirectory::Read(path), "first\r\n" + std::string(100000, 'x') + "\r\n");
  EXPECT_EQ(FileNames(dir_.path()), std::vector<std::string>{"new.dat"});
}

TEST_F(AtomicFileWriterTest, AbandonedWritingLeavesNoTrace) {
  const fs::path kept = dir_.Write("kept.dat", "previous\r\n");
  const fs::path absent = dir_.path() / "absent.dat";
  for (const fs::path& path : {kept, absent}) {
    AtomicFileWriter writer({path, "new .DAT file"});
    writer.WriteLines(std::string(200000, 'y'));
  }
  EXPECT_EQ(ScratchDirectory::Read(kept), "previous\r\n");
  EXPECT_FALSE(fs::exists(absent));
  EXPECT_EQ(FileNames(dir_.path()), std::vector<std::string>{"kept.dat"});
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
  writer.Commit();
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(ScratchDirectory::Read(target), "new\r\n");
  EXPECT_EQ(fs::status(target).permissions(), permissions);
}

// Windows refuses to replace a read-only file, or one another program holds
// open without sharing its removal: the run then says so, and leaves the file
// as it was and no temporary file behind. Elsewhere the file is replaced.
TEST_F(AtomicFileWriterTest, AFileWindowsKeepsIsReplacedWholeOrNotAtAll) {
  struct Case {
    bool read_only;
    std::string windows_reason;
  };
  const Case cases[] = {{false, "The file is open in another program"},
                        {true, "Permission denied"}};
  for (const Case& c : cases) {
    const fs::path path = dir_.Write("new.dat", "previous\r\n");
    std::ifstream reader;
    if (c.read_only) {
      fs::permissions(path, fs::perms::owner_read);
    } else {
      reader.open(path, std::ios::binary);  // shares reading and writing only
      ASSERT_TRUE(reader.good());
    }
    std::string error;
    {
      AtomicFileWriter writer({path, "new .DAT file"});
      writer.WriteLine("new");
      try {
        writer.Commit();
      } catch (const GenerationError& failure) {
        error = failure.description();
      }
    }
    reader.close();
    if (kWindowsPaths) {
      EXPECT_EQ(error, "Cannot replace the new .DAT file '" + path.string() + "': " + c.windows_reason);
      EXPECT_EQ(ScratchDirectory::Read(path), "previous\r\n");
    } else {
      EXPECT_EQ(error, "");
      EXPECT_EQ(ScratchDirectory::Read(path), "new\r\n");
    }
    EXPECT_EQ(FileNames(dir_.path()), std::vector<std::string>{"new.dat"});
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  }
}

// Nothing is made beside a device, pipe or folder, and nothing renamed over
// one, whether it is named or a link leads to it.
TEST_F(AtomicFileWriterTest, RefusesWhatIsNotARegularFile) {
  struct Case {
    fs::path path;
    std::string reason;
  };
  std::vector<Case> cases = {{dir_.path(), "Is a directory"}};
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

}  // namespace
}  // namespace quorvane
