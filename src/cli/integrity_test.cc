// The batch command killed, limited or raced: whatever happens, each new path
// holds its previous contents or the complete new contents, and a run that
// could not finish says so.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testing/child_process.h"
#include "testing/scratch_directory.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace quorvane {
namespace {

namespace fs = std::filesystem;

[[maybe_unused]] std::vector<std::string> TemporaryFilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".quorvane-") != std::string::npos) names.push_back(name);
  }
  return names;
}

class CliIntegrityTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!kChildProcessesSupported) GTEST_SKIP() << "needs child processes";
  }

  // A case of `points` control points, every other one with a record in
  // each existing file, and notes between the records.
  void MakeCase(int points) {
    std::string xml = "<?xml version=\"1.0\"?>\n<Export>\n";
    std::string dat = "T1 generated\r\n";
    std::string dis = "T1 generated\r\n";
    for (int k = 1; k <= points; ++k) {
      const std::string id = std::to_string(k);
      xml += "<ControlPoint ControlPointID=\"" + id + "\" NextDownCP=\"" + std::to_string(k + 1) +
             "\" DrainageArea=\"" + id + ".25\" CurveNumber=\"75\" MeanPrecip=\"30\" Multiplier=\"1\"/>\n";
      if (k % 2 == 0) {
        const std::string field = std::string(6 - id.size(), ' ') + id;
        dat += "CP" + field + "     OUT     1.5  0.0001\r\nNOTE between records\r\n";
        dis += "WP" + field + "     9.9\r\n";
      }
    }
    xml += "</Export>\n";
    Arguments() = {dir_.Write("export.xml", xml).string(), dir_.Write("in.dat", dat).string(),
                   (dir_.path() / "new.dat").string(), dir_.Write("in.dis", dis).string(),
                   (dir_.path() / "new.dis").string()};
  }

  std::vector<std::string>& Arguments() { return arguments_; }
  fs::path NewDat() const { return dir_.path() / "new.dat"; }
  fs::path NewDis() const { return dir_.path() / "new.dis"; }

  // The file's bytes. Wine tells that a killed child has ended while its
  // last call may still hold the file open, refusing others for a moment:
  // a file that is there is read once it can be opened. A missing file
  // stays "<missing>".
  static std::string ReadOnceFree(const fs::path& file) {
    std::string bytes = ScratchDirectory::Read(file);
    for (int attempt = 0; attempt < 100 && bytes == "<missing>" && fs::exists(file); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      bytes = ScratchDirectory::Read(file);
    }
    return bytes;
  }

  void WritePrevious() {
    dir_.Write("new.dat", "previous .DAT\r\n");
    dir_.Write("new.dis", "previous .DIS\r\n");
  }

  ScratchDirectory dir_;
  std::vector<std::string> arguments_;
};

// Timed moments rarely fall between the two renames, which take microseconds;
// ASignalBetweenTheTwoRenamesLeavesThePreviousFiles (run tests) stops a run
// exactly there.
TEST_F(CliIntegrityTest, KilledAtAnyMomentLeavesWholeFilesOnly) {
  MakeCase(100000);
  const auto start = std::chrono::steady_clock::now();
  const ChildOutcome complete = RunChild(QUORVANE_CLI_PATH, Arguments(), {120});
  const auto run_time = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(complete.Describe(), "exit 0") << complete.err;
  const std::string complete_dat = ScratchDirectory::Read(NewDat());
  const std::string complete_dis = ScratchDirectory::Read(NewDis());

  constexpr int kMoments = 10;
  for (int moment = 0; moment <= kMoments; ++moment) {
    WritePrevious();
    const ChildId child = StartChild(QUORVANE_CLI_PATH, Arguments());
    ASSERT_NE(child, kNoChild);
    std::this_thread::sleep_for(run_time * moment / kMoments);
    // SIGKILL cannot be handled; the signals that end a process unless it
    // handles them (TERM, QUIT, ALRM, ...) at every other moment show that
    // each leaves no temporary file behind.
    const bool terminate = kChildCanBeEndedGently && moment % 2 == 1;
#if QUORVANE_HAS_CHILD_PROCESSES && !defined(_WIN32)
    if (terminate) {
      EndChildGently(child, static_cast<std::size_t>(moment / 2));
    } else {
      EndChild(child, false);
    }
#else
    EndChild(child, terminate);
#endif
    WaitChild(child);
    const std::string dat = ReadOnceFree(NewDat());
    const std::string dis = ReadOnceFree(NewDis());
    // What was found instead, when it is neither: its size and start.
    const auto shown = [](const std::string& text) {
      return std::to_string(text.size()) + " bytes: " + text.substr(0, 40);
    };
    EXPECT_TRUE(dat == "previous .DAT\r\n" || dat == complete_dat)
        << "moment " << moment << ", " << shown(dat);
    EXPECT_TRUE(dis == "previous .DIS\r\n" || dis == complete_dis)
        << "moment " << moment << ", " << shown(dis);
    if (dis == complete_dis) {
      EXPECT_EQ(dat, complete_dat) << "moment " << moment;
    }
    const std::vector<std::string> left = TemporaryFilesIn(dir_.path());
    if (terminate) {
      EXPECT_TRUE(left.empty()) << "moment " << moment << ": " << left.front();
    } else if (moment == kMoments / 2) {
      // What a killed run may leave (nothing, where files are made unnamed)
      // the next run writing the same paths removes.
      const ChildOutcome next = RunChild(QUORVANE_CLI_PATH, Arguments(), {120});
      EXPECT_EQ(next.Describe(), "exit 0") << next.err;
      EXPECT_EQ(TemporaryFilesIn(dir_.path()), std::vector<std::string>{});
    }
    for (const std::string& name : TemporaryFilesIn(dir_.path())) fs::remove(dir_.path() / name);
  }
}

#if QUORVANE_HAS_CHILD_PROCESSES && !defined(_WIN32)
// A reader that went away before the report (`| head -1`) is a failed write
// like a full disk: said on standard error, with both files in place, and
// exit status 1, never an unheard end by SIGPIPE.
TEST_F(CliIntegrityTest, AReaderThatWentAwayIsReportedAfterTheFilesAreReplaced) {
  MakeCase(10);
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  close(channel[0]);
  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  const std::string program = QUORVANE_CLI_PATH;
  std::vector<char*> argv = child_process_detail::ArgumentVector(program, Arguments());
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(channel[1], STDOUT_FILENO);
    dup2(fileno(err), STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(channel[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::string said = child_process_detail::ReadAll(err);
  std::fclose(err);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(said, "Error 75: Cannot write the report to standard output: " +
                      std::string(std::strerror(EPIPE)) + "\nThe new .DAT file '" +
                      NewDat().string() + "' and the new .DIS file '" + NewDis().string() +
                      "' were written.\n");
  EXPECT_NE(ScratchDirectory::Read(NewDat()), "<missing>");
}
#endif

#if QUORVANE_HAS_CHILD_PROCESSES
TEST_F(CliIntegrityTest, FileSizeLimitIsAFileSystemErrorAndReplacesNothing) {
  MakeCase(2000);
  WritePrevious();
  ChildLimits limits;
  limits.file_size = 16 * 1024;
  const ChildOutcome run = RunChild(QUORVANE_CLI_PATH, Arguments(), limits);
  EXPECT_EQ(run.Describe(), "exit 1");
  EXPECT_EQ(run.err, "Error 75: Cannot write the new .DAT file '" + NewDat().string() +
                         "': File too large\n");
  EXPECT_EQ(ScratchDirectory::Read(NewDat()), "previous .DAT\r\n");
  EXPECT_EQ(ScratchDirectory::Read(NewDis()), "previous .DIS\r\n");
  EXPECT_TRUE(TemporaryFilesIn(dir_.path()).empty());
}

TEST_F(CliIntegrityTest, RunningOutOfMemoryIsError7AndReplacesNothing) {
  if (!kAddressSpaceCapUsable) GTEST_SKIP() << "address-space caps break the sanitizers";
  MakeCase(10);
  WritePrevious();
  // One line longer than the memory the run may have.
  {
    std::string dat = "T1 " + std::string(200 << 20, 'x') + "\r\n" + "CP     2\r\n";
    dir_.Write("in.dat", dat);
  }
  ChildLimits limits;
  limits.address_space = 160ull << 20;
  const ChildOutcome run = RunChild(QUORVANE_CLI_PATH, Arguments(), limits);
  EXPECT_EQ(run.Describe(), "exit 1");
  EXPECT_EQ(run.err, "Error 7: Out of memory\n");
  EXPECT_EQ(ScratchDirectory::Read(NewDat()), "previous .DAT\r\n");
  EXPECT_EQ(ScratchDirectory::Read(NewDis()), "previous .DIS\r\n");
  EXPECT_TRUE(TemporaryFilesIn(dir_.path()).empty());
}

// Standard input is no regular file, and reading it would use it up: it is
// refused before any new path is touched, even as the .DIS step's input.
TEST_F(CliIntegrityTest, StandardInputAsAnExistingFileIsRefused) {
  MakeCase(10);
  WritePrevious();
  Arguments()[3] = "/dev/stdin";
  const ChildOutcome run = RunChild(QUORVANE_CLI_PATH, Arguments());
  EXPECT_EQ(run.Describe(), "exit 1");
  EXPECT_EQ(run.err.rfind("Error 75: Cannot open the existing .DIS file '/dev/stdin': ", 0), 0u)
      << run.err;
  EXPECT_EQ(ScratchDirectory::Read(NewDat()), "previous .DAT\r\n");
  EXPECT_EQ(ScratchDirectory::Read(NewDis()), "previous .DIS\r\n");
}

// Two new paths that differ as text and through links may still be one file
// through a bind mount; this is found before either file is put in place.
TEST_F(CliIntegrityTest, NewPathsThatAreOneFileThroughABindMountAreRefused) {
  MakeCase(10);
  const fs::path first = dir_.path() / "first";
  const fs::path second = dir_.path() / "second";
  fs::create_directory(first);
  fs::create_directory(second);
  const std::string mount = "mount --bind '" + first.string() + "' '" + second.string() + "'";
  if (std::system((mount + " 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "bind mounts are not permitted here";
  }
  for (const bool previous : {false, true}) {
    if (previous) dir_.Write("first/new.dat", "previous .DAT\r\n");
    Arguments()[2] = (first / "new.dat").string();
    Arguments()[4] = (second / "new.dat").string();
    const ChildOutcome run = RunChild(QUORVANE_CLI_PATH, Arguments());
    EXPECT_EQ(run.Describe(), "exit 1");
    // One line naming both paths, whichever it finds first: no note.
    EXPECT_EQ(run.err.rfind("Error 1021: The new .D", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    for (const std::size_t slot : {2, 4}) {
      EXPECT_NE(run.err.find("'" + Arguments()[slot] + "'"), std::string::npos) << run.err;
    }
    EXPECT_EQ(ScratchDirectory::Read(first / "new.dat"),
              previous ? "previous .DAT\r\n" : "<missing>");
    EXPECT_TRUE(TemporaryFilesIn(first).empty());
  }
  EXPECT_EQ(std::system(("umount '" + second.string() + "'").c_str()), 0);
}
#endif

}  // namespace
}  // namespace quorvane
