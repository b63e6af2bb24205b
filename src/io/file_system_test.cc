#include "io/file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "errors/generation_error.h"
#include "io/line_reader.h"
#include "io/native_file.h"
#include "testing/faulty_file_system.h"
#include "testing/scratch_directory.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
#endif
#ifdef _WIN32
#include <windows.h>
#endif

namespace quorvane {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRole = "existing .DAT file";

// Every line, read with and without a store of the caller's. With one, a
// line gathered there lies at its end, after what it held, which stays.
std::vector<std::string> ReadAll(FileSystem& file_system, const fs::path& path) {
  LineReader reader(file_system, {path, kRole});
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.ReadLine(line)) lines.emplace_back(line);
  reader.Close();

  LineReader storing(file_system, {path, kRole});
  const std::string kept = "kept\r\n";
  std::string store = kept;
  std::vector<std::string> stored;
  while (storing.ReadLine(line, store)) {
    stored.emplace_back(line);
    if (store.size() > kept.size()) {
      EXPECT_EQ(store.substr(0, kept.size()), kept);
      EXPECT_EQ(line.data(), store.data() + kept.size());
      EXPECT_EQ(line.size(), store.size() - kept.size());
    } else {
      EXPECT_EQ(store, kept);
    }
    store.resize(kept.size());
  }
  storing.Close();
  EXPECT_EQ(stored, lines);
  return lines;
}

class FileSystemTest : public testing::Test {
 protected:
  ScratchDirectory dir_;
};

struct SplitCase {
  std::string bytes;
  std::vector<std::string> lines;
};

// From the disk in the reader's own blocks, and in pieces of every size
// around the places where a CR LF can be split.
TEST_F(FileSystemTest, SplitsLinesOnCrLfAndLfOnly) {
  const std::vector<SplitCase> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\nc", {"a", "b", "c"}},
      {"a\n\n", {"a", ""}},
      {"\r\n", {""}},
      {"a\rb\r", {"a\rb\r"}},
      {"a\r\r\n", {"a\r"}},
      {std::string("n\0l\x80\xff\n", 6), {std::string("n\0l\x80\xff", 5)}},
      // A CR LF that straddles two buffer fills is still one line end.
      {std::string(65535, 'x') + "\r\nz", {std::string(65535, 'x'), "z"}},
      // Lines longer than a buffer, between short ones, and one at the end.
      {"a\n" + std::string(200000, 'y') + "\r\nb\r\n" + std::string(70000, 'w'),
       {"a", std::string(200000, 'y'), "b", std::string(70000, 'w')}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(ReadAll(RealFileSystem(), dir_.Write("input.txt", c.bytes)), c.lines)
        << "bytes of length " << c.bytes.size();
    for (const std::size_t piece : {1, 2, 3, 7, 4096}) {
      PiecewiseFileSystem pieces(piece);
      EXPECT_EQ(ReadAll(pieces, dir_.path() / "input.txt"), c.lines)
          << "bytes of length " << c.bytes.size() << " in pieces of " << piece;
    }
  }
}

TEST_F(FileSystemTest, WritesLinesWithCrLf) {
  const fs::path path = dir_.path() / "new.txt";
  auto writer = RealFileSystem().OpenForWriting({path, "new .DAT file"});
  writer->WriteLine("one");
  writer->WriteLine("");
  writer->WriteLines(std::string("\0\x80\r\ntwo\r\n", 9));
  writer->Complete();
  writer->Commit();
  EXPECT_EQ(ScratchDirectory::Read(path), std::string("one\r\n\r\n\0\x80\r\ntwo\r\n", 16));
}

void ExpectFileError(const std::function<void()>& action, const std::string& description) {
  try {
    action();
    FAIL() << "expected: " << description;
  } catch (const GenerationError& error) {
    EXPECT_EQ(error.number(), kErrorFileSystem);
    EXPECT_EQ(error.description(), description);
  }
}

TEST_F(FileSystemTest, FailuresNameTheFileItsRoleAndTheReason) {
  const fs::path missing = dir_.path() / "missing.dat";
  ExpectFileError([&] { ReadAll(RealFileSystem(), missing); },
                  "Cannot open the existing .DAT file '" + missing.string() +
                      "': " + SystemErrorText(ENOENT));
  const fs::path no_folder = dir_.path() / "no" / "x.dis";
  ExpectFileError([&] { RealFileSystem().OpenForWriting({no_folder, "new .DIS file"}); },
                  "Cannot open the new .DIS file '" + no_folder.string() +
                      "': " + SystemErrorText(NoSuchFolderError()));
  ExpectFileError([&] { ReadAll(RealFileSystem(), dir_.path()); },
                  "Cannot open the existing .DAT file '" + dir_.path().string() +
                      "': " + SystemErrorText(EISDIR));
}

#ifdef _WIN32
// Windows' own words for the call that failed, told apart where the C
// library's errno values lumped them together (a missing file, folder or
// network share all read "File not found"); devices are no regular files,
// as on other systems. Wine names an unreachable share as a missing path.
TEST_F(FileSystemTest, WindowsFailuresReadInWindowsOwnWords) {
  const fs::path missing_folder = dir_.path() / "no" / "x.dat";
  constexpr int kAnyButMissingFile = 0;  // the system's answer varies
  struct Case {
    fs::path path;
    bool reading;  // else writing
    int error_number;
  };
  const Case cases[] = {
      {dir_.path() / "missing.dat", true, ENOENT},
      {missing_folder, true, kWindowsErrorBase + ERROR_PATH_NOT_FOUND},
      {missing_folder, false, kWindowsErrorBase + ERROR_PATH_NOT_FOUND},
      {R"(\\quorvane-no-such-server\share\x.dat)", true, kAnyButMissingFile},
      {dir_.path(), false, EISDIR},
      {"NUL", false, kErrorNotRegularFile},
      {"nul", false, kErrorNotRegularFile},
      {"AUX", false, kErrorNotRegularFile},
      {"COM1", false, kErrorNotRegularFile},
      {"CON", false, kErrorNotRegularFile},
      {dir_.path() / "NUL", false, kErrorNotRegularFile},
      {R"(\\.\NUL)", false, kErrorNotRegularFile},
  };
  for (const Case& c : cases) {
    try {
      if (c.reading) {
        ReadAll(RealFileSystem(), c.path);
      } else {
        RealFileSystem().OpenForWriting({c.path, kRole});
      }
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const GenerationError& error) {
      const std::string& description = error.description();
      const std::string reason = description.substr(description.rfind("': ") + 3);
      if (c.error_number != kAnyButMissingFile) {
        EXPECT_EQ(reason, SystemErrorText(c.error_number)) << c.path;
      }
      if (c.error_number != ENOENT) {
        EXPECT_NE(reason, SystemErrorText(ENOENT)) << c.path;
      }
    }
  }
  EXPECT_TRUE(fs::is_empty(dir_.path())) << "something was made beside a device";
}
#endif

// A read or a close that fails part way through the file stops the reader
// with the system's reason; the lines before it were whole.
TEST_F(FileSystemTest, ReadAndCloseErrorsNameTheFile) {
  const fs::path path = dir_.Write("input.dat", std::string(100000, 'x') + "\nlast\n");
  FaultyFileSystem failing_read({FileOperation::kRead, 2});
  ExpectFileError([&] { ReadAll(failing_read, path); },
                  "Cannot read the existing .DAT file '" + path.string() +
                      "': " + SystemErrorText(EIO));
  FaultyFileSystem failing_close({FileOperation::kClose, 1});
  ExpectFileError([&] { ReadAll(failing_close, path); },
                  "Cannot close the existing .DAT file '" + path.string() +
                      "': " + SystemErrorText(EIO));
  FaultyFileSystem failing_open({FileOperation::kOpen, 1});
  ExpectFileError([&] { ReadAll(failing_open, path); },
                  "Cannot open the existing .DAT file '" + path.string() +
                      "': " + SystemErrorText(EIO));
}

#if defined(__unix__) || defined(__APPLE__)
// Opening a pipe can wait for ever for a writer, and reading one would
// consume it: it is refused before it is opened, as is a device.
TEST_F(FileSystemTest, RefusesToReadPipesDevicesAndFolders) {
  const fs::path fifo = dir_.path() / "fifo.dat";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& path : {fifo, fs::path("/dev/null"), dir_.path()}) {
    int error = 0;
    EXPECT_EQ(RealFileSystem().OpenForReading({path, kRole}, InputKind::kRegularFile, error),
              nullptr)
        << path;
    EXPECT_EQ(error, path == dir_.path() ? EISDIR : kErrorNotRegularFile) << path;
  }
  ExpectFileError([&] { ReadAll(RealFileSystem(), fifo); },
                  "Cannot open the existing .DAT file '" + fifo.string() + "': Not a regular file");
}
#endif

}  // namespace
}  // namespace quorvane
