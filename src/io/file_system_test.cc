#include "io/file_system.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "errors/generation_error.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
#endif

namespace quorvane {
namespace {

namespace fs = std::filesystem;

class FileSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quorvane_io_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path WriteBytes(const std::string& bytes) {
    const fs::path path = dir_ / "input.txt";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::vector<std::string> ReadAll(const fs::path& path) {
    auto reader = RealFileSystem().OpenForReading({path, "existing .DAT file"});
    std::vector<std::string> lines;
    std::string_view line;
    while (reader->ReadLine(line)) lines.emplace_back(line);
    reader->Close();
    return lines;
  }

  fs::path dir_;
};

struct SplitCase {
  std::string bytes;
  std::vector<std::string> lines;
};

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
    EXPECT_EQ(ReadAll(WriteBytes(c.bytes)), c.lines) << "bytes of length " << c.bytes.size();
  }
}

TEST_F(FileSystemTest, WritesLinesWithCrLf) {
  const fs::path path = dir_ / "new.txt";
  auto writer = RealFileSystem().OpenForWriting({path, "new .DAT file"});
  writer->WriteLine("one");
  writer->WriteLine("");
  writer->WriteLine(std::string("\0\x80", 2));
  writer->Commit();
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, std::string("one\r\n\r\n\0\x80\r\n", 11));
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
  const fs::path missing = dir_ / "missing.dat";
  ExpectFileError([&] { RealFileSystem().OpenForReading({missing, "existing .DAT file"}); },
                  "Cannot open the existing .DAT file '" + missing.string() +
                      "': No such file or directory");
  ExpectFileError([&] { RealFileSystem().OpenForWriting({dir_ / "no" / "x.dis", "new .DIS file"}); },
                  "Cannot open the new .DIS file '" + (dir_ / "no" / "x.dis").string() +
                      "': No such file or directory");
  ExpectFileError([&] { ReadAll(dir_); },
                  "Cannot open the existing .DAT file '" + dir_.string() + "': Is a directory");
}

#if defined(__unix__) || defined(__APPLE__)
// Reading a pipe would consume what a second reading needs, and opening one
// can wait for ever for a writer: it is refused before it is opened.
TEST_F(FileSystemTest, RefusesToReadPipesAndDevices) {
  const fs::path fifo = dir_ / "fifo.dat";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ExpectFileError([&] { ReadAll(fifo); },
                  "Cannot open the existing .DAT file '" + fifo.string() + "': Not a regular file");
  ExpectFileError([&] { ReadAll("/dev/null"); },
                  "Cannot open the existing .DAT file '/dev/null': Not a regular file");
}
#endif

TEST_F(FileSystemTest, StampTellsWhenAFileChanged) {
  const fs::path path = WriteBytes("CP   101\n");
  auto reader = RealFileSystem().OpenForReading({path, "existing .DAT file"});
  const FileStamp before = reader->Stamp();
  EXPECT_TRUE(before.regular);
  EXPECT_EQ(before, reader->Stamp());
  std::ofstream(path, std::ios::binary | std::ios::app) << "CP   102\n";
  EXPECT_NE(before, reader->Stamp());
  reader->Close();
}

}  // namespace
}  // namespace quorvane
