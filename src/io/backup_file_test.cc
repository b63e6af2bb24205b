#include "io/backup_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "errors/generation_error.h"
#include "io/atomic_file_writer.h"
#include "testing/scratch_directory.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// Where no hard link can be made, the backup is a copy: the previous bytes
// exactly, replacing an older backup whole, and never readable beyond what
// the previous file allowed.
TEST(CopyForBackupTest, CopiesThePreviousFileWithItsOwnerAndMode) {
  ScratchDirectory dir;
  std::string previous_bytes(200000, '\0');
  for (std::size_t i = 0; i < previous_bytes.size(); ++i) {
    previous_bytes[i] = static_cast<char>(i * 7 % 256);
  }
  const fs::path previous = dir.Write("kirn.dat", previous_bytes);
  const fs::path backup = dir.Write("kirn.dat~", "an older backup\r\n");
#ifndef _WIN32
  ASSERT_EQ(::chmod(previous.c_str(), 0640), 0);
  ASSERT_EQ(::chmod(backup.c_str(), 0666), 0);
  // Root can give the copy another owner, as the previous file has.
  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    ASSERT_EQ(::chown(previous.c_str(), 65534, 65534), 0);
  }
#endif
  const NamedFile file{previous, "new .DAT file"};
  CopyForBackup(FindReplacedFile(file, LinkSearch::kLooksOnly), file, {backup, "backup of the new .DAT file"});

  EXPECT_EQ(ScratchDirectory::Read(backup), previous_bytes);
  EXPECT_EQ(ScratchDirectory::Read(previous), previous_bytes);
  std::size_t entries = 0;
  for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 2u) << "no temporary file is left";
#ifndef _WIN32
  struct stat status {};
  ASSERT_EQ(::stat(backup.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  if (as_root) {
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
  }
#endif
}

TEST(CopyForBackupTest, AFailedCopyNamesTheBackupAndLeavesNoFile) {
  ScratchDirectory dir;
  const fs::path previous = dir.Write("kirn.dat", "CP   101\r\n");
  const NamedFile file{previous, "new .DAT file"};
  const fs::path backup = dir.path() / "missing folder" / "kirn.dat~";
  try {
    CopyForBackup(FindReplacedFile(file, LinkSearch::kLooksOnly), file, {backup, "backup of the new .DAT file"});
    FAIL() << "no error";
  } catch (const GenerationError& error) {
    EXPECT_EQ(error.number(), kErrorFileSystem);
    EXPECT_NE(std::string(error.what()).find("backup of the new .DAT file"), std::string::npos)
        << error.what();
  }
  EXPECT_FALSE(fs::exists(backup));
}

#ifndef _WIN32
// The copy reads the file that was checked, or nothing: a link to a file the
// runner alone may read, or a pipe, put at the path since is refused, and
// no backup is made (nor a pipe waited on).
TEST(CopyForBackupTest, AFileSwappedInSinceTheCheckIsNeverCopied) {
  ScratchDirectory dir;
  const fs::path secret = dir.Write("secret", "the runner's alone\r\n");
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  const fs::path previous = dir.Write("kirn.dat", "CP   101\r\n");
  const NamedFile file{previous, "new .DAT file"};
  const NamedFile backup{dir.path() / "kirn.dat~", "backup of the new .DAT file"};
  for (const bool pipe : {false, true}) {
    dir.Write("kirn.dat", "CP   101\r\n");
    const WriteTarget checked = FindReplacedFile(file, LinkSearch::kLooksOnly);
    fs::remove(previous);
    if (pipe) {
      ASSERT_EQ(::mkfifo(previous.c_str(), 0600), 0);
    } else {
      fs::create_symlink(secret, previous);
    }
    try {
      CopyForBackup(checked, file, backup);
      ADD_FAILURE() << "copied " << (pipe ? "a pipe" : "a link");
    } catch (const GenerationError& error) {
      EXPECT_EQ(error.description(), "Cannot open the new .DAT file '" + previous.string() +
                                         "': The file changed while it was read");
    }
    EXPECT_FALSE(fs::exists(backup.path));
    fs::remove(previous);
  }
}
#endif

}  // namespace
}  // namespace quorvane
