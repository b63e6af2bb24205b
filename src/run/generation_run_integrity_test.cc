// A run that fails anywhere must report it and leave the inputs and both new
// paths as they were; only failing to put the previous .DAT file back, once
// the .DIS file could not be put in place after it, leaves the new .DAT
// file, whole, and the error then says so.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "generate/file_roles.h"
#include "io/native_path.h"
#include "run/generation_run.h"
#include "run/run_monitor.h"
#include "testing/faulty_file_system.h"
#include "testing/generation_fixture.h"

#if !defined(_WIN32)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace quorvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPreviousDat = "previous .DAT\r\n";
constexpr const char* kPreviousDis = "previous .DIS\r\n";

// The doubles below read the inputs this many bytes at a time, so that a
// test can act between the blocks of a file.
constexpr std::size_t kSmallBlock = 64;

class GenerationRunIntegrityTest : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> points;
    for (int k = 1; k <= 40; ++k) {
      points.push_back("ControlPointID=\"" + std::to_string(k) + "\" NextDownCP=\"" +
                       std::to_string(k + 1) + "\" DrainageArea=\"" + std::to_string(k) + ".5\"");
    }
    dat_ = "T1 title\r\n";
    dis_ = "T1 title\r\n";
    for (int k = 3; k <= 45; k += 2) {
      const std::string id = (k < 10 ? "     " : "    ") + std::to_string(k);
      dat_ += "CP" + id + "     OUT     1.5\r\n";
      dis_ += "WP" + id + "\r\nNOTE\r\n";
    }
    dat_ += "ED\r\n";
    paths_ = {dir_.Write("export.xml", ExportXml(points)), dir_.Write("in.dat", dat_),
              dir_.path() / "new.dat", dir_.Write("in.dis", dis_), dir_.path() / "new.dis"};
    complete_report_ = RunGeneration(paths_);
    complete_dat_ = ScratchDirectory::Read(paths_.new_dat);
    complete_dis_ = ScratchDirectory::Read(paths_.new_dis);
    ResetNewFiles();
    before_ = FolderContents(dir_.path());
  }

  void ResetNewFiles() {
    dir_.Write("new.dat", kPreviousDat);
    dir_.Write("new.dis", kPreviousDis);
  }

  // Checks what a run that stopped with `error` left: everything as it was.
  void ExpectNothingReplaced(const GenerationError& error, const std::string& label) {
    EXPECT_EQ(error.note(), "") << label;
    // No temporary file stays either.
    EXPECT_EQ(FolderContents(dir_.path()), before_) << label << ": " << error.what();
  }

  // Checks that a run gave the complete files and report.
  void ExpectComplete(const std::string& report, const std::string& label) {
    EXPECT_EQ(report, complete_report_) << label;
    EXPECT_EQ(ScratchDirectory::Read(paths_.new_dat), complete_dat_) << label;
    EXPECT_EQ(ScratchDirectory::Read(paths_.new_dis), complete_dis_) << label;
  }

  ScratchDirectory dir_;
  std::string dat_;
  std::string dis_;
  RunPaths paths_;
  std::string complete_report_;
  std::string complete_dat_;
  std::string complete_dis_;
  std::map<std::string, std::string> before_;
};

// Each operation of each file fails in turn: counted by file, so that the
// N-th does not depend on how the run's two threads interleave.
TEST_F(GenerationRunIntegrityTest, EveryFailingFileOperationIsReportedAndReplacesNothing) {
  const std::map<std::string_view, fs::path> roles = {
      {kXmlExportRole, paths_.xml_export}, {kExistingDatRole, paths_.existing_dat},
      {kNewDatRole, paths_.new_dat},       {kExistingDisRole, paths_.existing_dis},
      {kNewDisRole, paths_.new_dis}};
  std::map<FileOperation, std::size_t> injected;
  for (const auto& [role, path] : roles) {
    FaultyFileSystem counting({FileOperation::kOpen, 0, false, role});
    RunGeneration(paths_, counting);
    ResetNewFiles();
    for (const FileOperation operation : kFileOperations) {
      for (std::size_t nth = 1; nth <= counting.count(operation); ++nth) {
        for (const bool out_of_memory : {false, true}) {
          const std::string label = std::string(role) + ": " +
                                    std::string(FileOperationName(operation)) + " #" +
                                    std::to_string(nth) + (out_of_memory ? " (memory)" : "");
          FaultyFileSystem faulty({operation, nth, out_of_memory, role});
          const GenerationError error = CaptureError([&] { RunGeneration(paths_, faulty); });
          if (out_of_memory) {
            EXPECT_EQ(std::string(error.what()), "Error 7: Out of memory") << label;
          } else {
            EXPECT_EQ(error.number(), role == kXmlExportRole ? kErrorUnusableExport : kErrorFileSystem)
                << label;
            EXPECT_NE(error.description().find("'" + path.string() + "'"), std::string::npos)
                << label << ": " << error.description();
          }
          ExpectNothingReplaced(error, label);
          ResetNewFiles();
          ++injected[operation];
        }
      }
    }
  }
  for (const FileOperation operation : kFileOperations) {
    EXPECT_GT(injected[operation], 0u) << FileOperationName(operation) << " never failed";
  }
}

// The real file system, reading in small blocks, on which `edit` changes the
// file of `role` once while the run reads it: after its first block, or
// once it has been read to its end.
class EditingFileSystem final : public FileSystem {
 public:
  enum class When { kAfterFirstBlock, kAfterLastBlock };

  EditingFileSystem(std::string_view role, When when, std::function<void(const fs::path&)> edit)
      : role_(role), when_(when), edit_(std::move(edit)) {}

  std::unique_ptr<InputFile> OpenForReading(const NamedFile& file, InputKind kind,
                                            int& error) override {
    class Input final : public InputFile {
     public:
      Input(std::unique_ptr<InputFile> inner, NamedFile file, EditingFileSystem& owner)
          : inner_(std::move(inner)), file_(std::move(file)), owner_(owner) {}
      int Read(char* buffer, std::size_t size, std::size_t& got) override {
        const int error = inner_->Read(buffer, size, got);
        if (file_.role == owner_.role_ && !owner_.edited_ &&
            (owner_.when_ == When::kAfterFirstBlock ? got != 0 : got == 0)) {
          owner_.edit_(file_.path);
          owner_.edited_ = true;
        }
        return error;
      }
      int Close() override { return inner_->Close(); }

     private:
      std::unique_ptr<InputFile> inner_;
      NamedFile file_;
      EditingFileSystem& owner_;
    };
    std::unique_ptr<InputFile> inner = pieces_.OpenForReading(file, kind, error);
    if (!inner) return nullptr;
    return std::make_unique<Input>(std::move(inner), file, *this);
  }
  std::unique_ptr<LineWriter> OpenForWriting(const NamedFile& file) override {
    return pieces_.OpenForWriting(file);
  }

  bool edited() const { return edited_; }

 private:
  PiecewiseFileSystem pieces_{kSmallBlock};
  const std::string_view role_;
  const When when_;
  const std::function<void(const fs::path&)> edit_;
  std::atomic<bool> edited_{false};
};

// `text` with the first `from` after `start` made `to`, of the same size.
std::string SameSizeEdit(std::string text, std::string_view from, std::string_view to,
                         std::size_t start = 0) {
  const std::size_t at = text.find(from, start);
  EXPECT_NE(at, std::string::npos) << from;
  EXPECT_EQ(from.size(), to.size());
  return text.replace(at, from.size(), to);
}

// An edit that changes the first line and a line near the end keeps its
// size: a new file made from a reading that saw part of each version could
// hold the new title and an old record, a version that never existed. A
// file that changed while it was read stops the run with nothing replaced;
// one changed after the run read it whole gives the version read.
TEST_F(GenerationRunIntegrityTest, AnExistingFileEditedDuringTheRunGivesOneVersionOfIt) {
  // Longer than any buffer that reads ahead, so that after the first block
  // the file is still being read.
  const std::string padding = "NOTE " + std::string(1 << 18, '.') + "\r\n";
  const std::string dat = "T1 title\r\n" + padding + dat_.substr(10);
  const std::string dis = "T1 title\r\n" + padding + dis_.substr(10);
  dir_.Write("in.dat", dat);
  dir_.Write("in.dis", dis);
  const std::string report = RunGeneration(paths_);
  const std::string new_dat = ScratchDirectory::Read(paths_.new_dat);
  const std::string new_dis = ScratchDirectory::Read(paths_.new_dis);

  struct Edit {
    std::string_view role;
    fs::path path;
    std::string original;
    std::string edited;
  };
  const Edit edits[] = {
      {kExistingDatRole, paths_.existing_dat, dat,
       SameSizeEdit(SameSizeEdit(dat, "T1 title", "T9 other"), "CP    39     OUT     1.5",
                    "CP    39     OUT     2.5")},
      {kExistingDisRole, paths_.existing_dis, dis,
       SameSizeEdit(SameSizeEdit(dis, "T1 title", "T9 other"), "NOTE", "NOTA", dis.size() - 10)},
  };
  for (const Edit& edit : edits) {
    // The edited version alone gives other new files, so the test can tell.
    dir_.Write(edit.path.filename().string(), edit.edited);
    RunGeneration(paths_);
    EXPECT_NE(ScratchDirectory::Read(paths_.new_dat) + ScratchDirectory::Read(paths_.new_dis),
              new_dat + new_dis);

    const auto in_place = [&](const fs::path& path) {
      // Past the last tick of the system's clock for file times, which some
      // systems advance only every few milliseconds.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // Written over the same bytes, its time of writing put back, as a tool
      // that restores the time would.
      const fs::file_time_type modified = fs::last_write_time(path);
      std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
      file.write(edit.edited.data(), static_cast<std::streamsize>(edit.edited.size()));
      file.close();
      fs::last_write_time(path, modified);
    };
    const auto by_replacing = [&](const fs::path& path) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // Saved as most programs save: a new file renamed over the old one.
      // Windows refuses to replace a file that is open.
      const fs::path saved = dir_.Write("saving.tmp", edit.edited);
      std::error_code refused;
      fs::rename(saved, path, refused);
      if (refused) fs::remove(saved);
    };
    struct Moment {
      const char* name;
      EditingFileSystem::When when;
      std::function<void(const fs::path&)> edit;
    };
    const Moment moments[] = {
        {"edited in place once read", EditingFileSystem::When::kAfterLastBlock, in_place},
        {"edited in place after its first block", EditingFileSystem::When::kAfterFirstBlock,
         in_place},
        {"replaced after its first block", EditingFileSystem::When::kAfterFirstBlock, by_replacing},
    };
    for (const Moment& moment : moments) {
      const std::string label = std::string(edit.role) + " " + moment.name;
      dir_.Write(edit.path.filename().string(), edit.original);
      const std::map<std::string, std::string> before = FolderContents(dir_.path());
      EditingFileSystem editing(edit.role, moment.when, moment.edit);
      std::string got;
      std::optional<GenerationError> error;
      try {
        got = RunGeneration(paths_, editing);
      } catch (const GenerationError& stopped) {
        error = stopped;
      }
      EXPECT_TRUE(editing.edited()) << label;
      // Windows refuses to replace a file that is open: it then stays as it was.
      const bool changed = ScratchDirectory::Read(edit.path) != edit.original;
      if (moment.when == EditingFileSystem::When::kAfterFirstBlock && changed) {
        ASSERT_TRUE(error) << label;
        EXPECT_EQ(error->number(), kErrorFileSystem) << label << ": " << error->what();
        EXPECT_EQ(error->description(), "Cannot read the " + std::string(edit.role) + " '" +
                                           edit.path.string() +
                                           "': The file changed while it was read")
            << label;
        std::map<std::string, std::string> expected = before;
        expected[edit.path.filename().string()] = edit.edited;
        EXPECT_EQ(FolderContents(dir_.path()), expected) << label;
      } else {
        EXPECT_FALSE(error) << label << ": " << error->what();
        EXPECT_EQ(got, report) << label;
        EXPECT_EQ(ScratchDirectory::Read(paths_.new_dat), new_dat) << label;
        EXPECT_EQ(ScratchDirectory::Read(paths_.new_dis), new_dis) << label;
      }
    }
    dir_.Write(edit.path.filename().string(), edit.original);
  }
}

// The real file system, on which `before_dis_commit` runs just before the
// new .DIS file is put in place, and the .DAT file's roll back can be made
// to fail.
class CommitHookFileSystem final : public FileSystem {
 public:
  std::function<void()> before_dis_commit = [] {};
  bool fail_dat_roll_back = false;

  std::unique_ptr<InputFile> OpenForReading(const NamedFile& file, InputKind kind,
                                            int& error) override {
    return RealFileSystem().OpenForReading(file, kind, error);
  }
  std::unique_ptr<LineWriter> OpenForWriting(const NamedFile& file) override {
    class Writer final : public LineWriter {
     public:
      Writer(std::unique_ptr<LineWriter> inner, NamedFile file, CommitHookFileSystem& owner)
          : inner_(std::move(inner)), file_(std::move(file)), owner_(owner) {}
      void WriteLine(std::string_view line) override { inner_->WriteLine(line); }
      void WriteLines(std::string_view lines) override { inner_->WriteLines(lines); }
      void Complete() override { inner_->Complete(); }
      bool ReplacesSameFileAs(const LineWriter&) const override { return false; }
      void PrepareCommit() override { inner_->PrepareCommit(); }
      void Commit() override {
        if (file_.role == kNewDisRole) owner_.before_dis_commit();
        inner_->Commit();
      }
      void RollBack() override {
        if (file_.role == kNewDatRole && owner_.fail_dat_roll_back) {
          throw FileError("put back the previous version of", file_, EIO);
        }
        inner_->RollBack();
      }
      void Confirm() noexcept override { inner_->Confirm(); }

     private:
      std::unique_ptr<LineWriter> inner_;
      NamedFile file_;
      CommitHookFileSystem& owner_;
    };
    return std::make_unique<Writer>(RealFileSystem().OpenForWriting(file), file, *this);
  }
};

// Both new files or neither: when the .DIS file cannot be put in place
// after all, the .DAT file's previous version, or its absence, comes back.
// Only when that too fails does the new .DAT file stay, and the error then
// says so. What stops the .DIS file: a folder made at its path once the
// checks had passed; on Windows, another program that opened it meanwhile
// and does not let it be replaced (as spreadsheet programs open files).
TEST_F(GenerationRunIntegrityTest, ADisFileThatCannotBePutInPlaceTakesTheDatFileBack) {
  std::ifstream holder;
  const auto stop_the_dis_file = [&] {
    if (kWindowsPaths) {
      holder.open(paths_.new_dis, std::ios::binary);  // shares reading and writing only
    } else {
      fs::remove(paths_.new_dis);
      fs::create_directory(paths_.new_dis);
    }
  };
  const auto let_it_go = [&] {
    holder.close();
    if (fs::is_directory(paths_.new_dis)) fs::remove(paths_.new_dis);
  };
  const std::string stopped_dis = kWindowsPaths ? kPreviousDis : "<folder>";
  for (const bool dat_existed : {true, false}) {
    ResetNewFiles();
    if (!dat_existed) fs::remove(paths_.new_dat);
    const std::map<std::string, std::string> before = FolderContents(dir_.path());
    CommitHookFileSystem hooks;
    hooks.before_dis_commit = stop_the_dis_file;
    const GenerationError error = CaptureError([&] { RunGeneration(paths_, hooks); });
    const std::string label = dat_existed ? "over a previous .DAT file" : "no .DAT file before";
    EXPECT_EQ(error.number(), kErrorFileSystem) << label;
    EXPECT_EQ(error.description().rfind("Cannot replace the new .DIS file '", 0), 0u)
        << error.description();
    EXPECT_EQ(error.note(), "") << label;
    std::map<std::string, std::string> expected = before;
    expected["new.dis"] = stopped_dis;
    EXPECT_EQ(FolderContents(dir_.path()), expected) << label;
    let_it_go();
  }

  ResetNewFiles();
  CommitHookFileSystem hooks;
  hooks.before_dis_commit = stop_the_dis_file;
  hooks.fail_dat_roll_back = true;
  const GenerationError error = CaptureError([&] { RunGeneration(paths_, hooks); });
  EXPECT_EQ(error.note(), "The new .DAT file '" + paths_.new_dat.string() + "' was written.");
  std::map<std::string, std::string> expected = before_;
  expected["new.dat"] = complete_dat_;
  expected["new.dis"] = stopped_dis;
  EXPECT_EQ(FolderContents(dir_.path()), expected);
  let_it_go();

  // The move back itself failing (a folder with a file in it made at the
  // new .DAT path meanwhile): the previous .DAT file, perhaps the only copy
  // of that version, stays under its second name, which the note gives.
  ResetNewFiles();
  CommitHookFileSystem blocked;
  blocked.before_dis_commit = [&] {
    stop_the_dis_file();
    fs::remove(paths_.new_dat);
    fs::create_directory(paths_.new_dat);
    dir_.Write("new.dat/inside", "x");
  };
  const GenerationError blocked_error = CaptureError([&] { RunGeneration(paths_, blocked); });
  const std::string kept_start = "The new .DAT file '" + paths_.new_dat.string() +
                                 "' was written. The previous one is kept as '";
  ASSERT_EQ(blocked_error.note().rfind(kept_start, 0), 0u) << blocked_error.note();
  const std::string kept = blocked_error.note().substr(
      kept_start.size(), blocked_error.note().size() - kept_start.size() - 2);
  EXPECT_EQ(ScratchDirectory::Read(kept), kPreviousDat) << kept;
  fs::remove_all(paths_.new_dat);
  fs::remove(kept);
  let_it_go();
}

#if !defined(_WIN32)
// Runs `paths` on `file_system` in a child process; returns how the child
// ended: "signal N", or "exit N" when the run returned (1 for an error).
std::string RunInChild(const RunPaths& paths, FileSystem& file_system) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    int status = 0;
    try {
      RunGeneration(paths, file_system);
    } catch (...) {
      status = 1;
    }
    _exit(status);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return "not run";
  return WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                             : "exit " + std::to_string(WEXITSTATUS(status));
}

// The moment between the two renames, reached exactly: the new .DAT file is
// in place, the .DIS file not yet. A signal that can be caught puts the
// previous .DAT file back (or takes the new one away where there was none)
// and removes the .DIS file's temporary file: both paths hold their previous
// bytes and nothing else is left. SIGKILL, which nothing can catch, leaves
// the new .DAT file beside the previous .DIS file, each whole, with the
// previous .DAT file and the new .DIS file under temporary names, which the
// next run writing these paths removes.
TEST_F(GenerationRunIntegrityTest, ASignalBetweenTheTwoRenamesLeavesThePreviousFiles) {
  struct sigaction terminate {};
  ASSERT_EQ(sigaction(SIGTERM, nullptr, &terminate), 0);
  if (terminate.sa_handler == SIG_IGN) GTEST_SKIP() << "SIGTERM is ignored here";
  for (const bool dat_existed : {true, false}) {
    const std::string label = dat_existed ? "over a previous .DAT file" : "no .DAT file before";
    ResetNewFiles();
    if (!dat_existed) fs::remove(paths_.new_dat);
    const std::map<std::string, std::string> before = FolderContents(dir_.path());
    CommitHookFileSystem hooks;
    hooks.before_dis_commit = [] { raise(SIGTERM); };
    EXPECT_EQ(RunInChild(paths_, hooks), "signal " + std::to_string(SIGTERM)) << label;
    EXPECT_EQ(FolderContents(dir_.path()), before) << label;
  }

  ResetNewFiles();
  CommitHookFileSystem hooks;
  hooks.before_dis_commit = [] { raise(SIGKILL); };
  EXPECT_EQ(RunInChild(paths_, hooks), "signal " + std::to_string(SIGKILL));
  std::map<std::string, std::string> left = FolderContents(dir_.path());
  EXPECT_EQ(left["new.dat"], complete_dat_);
  EXPECT_EQ(left["new.dis"], kPreviousDis);
  std::multiset<std::string> temporaries;
  for (const auto& [name, bytes] : left) {
    if (name.find(".quorvane-") != std::string::npos) temporaries.insert(bytes);
  }
  EXPECT_EQ(temporaries, (std::multiset<std::string>{kPreviousDat, complete_dis_}));
  ExpectComplete(RunGeneration(paths_), "the next run");
  std::map<std::string, std::string> expected = before_;
  expected["new.dat"] = complete_dat_;
  expected["new.dis"] = complete_dis_;
  EXPECT_EQ(FolderContents(dir_.path()), expected);
}
#endif

// Another program holding either new file open without sharing its
// replacement (as spreadsheet programs open files) stops the run before
// anything moves, so there is nothing to put back and no note. Windows
// only: POSIX systems let any open file be replaced.
TEST_F(GenerationRunIntegrityTest, ANewFileHeldOpenElsewhereStopsTheRunBeforeAnythingMoves) {
  if (!kWindowsPaths) GTEST_SKIP() << "an open file never keeps a file from being replaced here";
  for (const auto& [path, kind] : {std::pair{paths_.new_dat, ".DAT"}, {paths_.new_dis, ".DIS"}}) {
    std::ifstream holder(path, std::ios::binary);  // shares reading and writing only
    ASSERT_TRUE(holder.good()) << kind;
    const GenerationError error = CaptureError([&] { RunGeneration(paths_); });
    holder.close();
    EXPECT_EQ(error.description(), "Cannot replace the new " + std::string(kind) + " file '" +
                                       path.string() + "': The file is open in another program");
    ExpectNothingReplaced(error, kind);
  }
}

TEST_F(GenerationRunIntegrityTest, ConcurrentRunsOnTheSameNewPathsLeaveOneRunsWholeOutput) {
  // A second export makes different files, so whose output is there shows.
  RunPaths other = paths_;
  other.xml_export = dir_.Write("other.xml", ExportXml({R"(ControlPointID="3" NextDownCP="5")"}));
  other.new_dat = dir_.path() / "other-new.dat";
  other.new_dis = dir_.path() / "other-new.dis";
  RunGeneration(other);
  const std::string other_dat = ScratchDirectory::Read(other.new_dat);
  const std::string other_dis = ScratchDirectory::Read(other.new_dis);
  other.new_dat = paths_.new_dat;
  other.new_dis = paths_.new_dis;
  for (int round = 0; round < 20; ++round) {
    std::thread first([&] { RunGeneration(paths_); });
    std::thread second([&] { RunGeneration(other); });
    first.join();
    second.join();
    const std::string dat = ScratchDirectory::Read(paths_.new_dat);
    const std::string dis = ScratchDirectory::Read(paths_.new_dis);
    EXPECT_TRUE(dat == complete_dat_ || dat == other_dat) << dat;
    EXPECT_TRUE(dis == complete_dis_ || dis == other_dis) << dis;
  }
}

// The real file system, reading in small blocks, on which the user asks to
// cancel the run at its `nth` step: a block read, lines written, a new file
// completed or put in place. Steps on the run's two threads count alike.
class CancellingFileSystem final : public FileSystem {
 public:
  CancellingFileSystem(RunMonitor& monitor, std::size_t nth) : monitor_(monitor), nth_(nth) {}

  std::unique_ptr<InputFile> OpenForReading(const NamedFile& file, InputKind kind,
                                            int& error) override {
    class Input final : public InputFile {
     public:
      Input(std::unique_ptr<InputFile> inner, CancellingFileSystem& owner)
          : inner_(std::move(inner)), owner_(owner) {}
      int Read(char* buffer, std::size_t size, std::size_t& got) override {
        owner_.Step(false);
        return inner_->Read(buffer, size, got);
      }
      int Close() override { return inner_->Close(); }

     private:
      std::unique_ptr<InputFile> inner_;
      CancellingFileSystem& owner_;
    };
    std::unique_ptr<InputFile> inner = pieces_.OpenForReading(file, kind, error);
    if (!inner) return nullptr;
    return std::make_unique<Input>(std::move(inner), *this);
  }

  std::unique_ptr<LineWriter> OpenForWriting(const NamedFile& file) override {
    class Writer final : public LineWriter {
     public:
      Writer(std::unique_ptr<LineWriter> inner, CancellingFileSystem& owner)
          : inner_(std::move(inner)), owner_(owner) {}
      void WriteLine(std::string_view line) override {
        owner_.Step(false);
        inner_->WriteLine(line);
      }
      void WriteLines(std::string_view lines) override {
        owner_.Step(false);
        inner_->WriteLines(lines);
      }
      void Complete() override {
        owner_.Step(false);
        inner_->Complete();
      }
      bool ReplacesSameFileAs(const LineWriter& other) const override {
        const auto* writer = dynamic_cast<const Writer*>(&other);
        return inner_->ReplacesSameFileAs(writer != nullptr ? *writer->inner_ : other);
      }
      void PrepareCommit() override { inner_->PrepareCommit(); }
      void Commit() override {
        owner_.Step(true);
        inner_->Commit();
      }
      void RollBack() override { inner_->RollBack(); }
      void Confirm() noexcept override { inner_->Confirm(); }

     private:
      std::unique_ptr<LineWriter> inner_;
      CancellingFileSystem& owner_;
    };
    return std::make_unique<Writer>(pieces_.OpenForWriting(file), *this);
  }

  std::size_t steps() const { return steps_; }
  // Whether the cancel was asked for, at a step that put a file in place,
  // and accepted.
  bool asked() const { return asked_; }
  bool while_putting_in_place() const { return while_putting_in_place_; }
  bool accepted() const { return accepted_; }

 private:
  void Step(bool putting_in_place) {
    if (++steps_ != nth_) return;
    while_putting_in_place_ = putting_in_place;
    accepted_ = monitor_.RequestCancel();
    asked_ = true;
  }

  PiecewiseFileSystem pieces_{kSmallBlock};
  RunMonitor& monitor_;
  const std::size_t nth_;
  std::atomic<std::size_t> steps_{0};
  std::atomic<bool> asked_{false};
  std::atomic<bool> while_putting_in_place_{false};
  std::atomic<bool> accepted_{false};
};

TEST_F(GenerationRunIntegrityTest, ACancelIsAcceptedUntilTheFirstFileIsPutInPlace) {
  RunMonitor counting;
  CancellingFileSystem count_steps(counting, 0);
  ExpectComplete(RunGeneration(paths_, count_steps, &counting), "counting");
  int accepted = 0;
  for (std::size_t nth = 1; nth <= count_steps.steps(); ++nth) {
    const std::string label = "cancel at step " + std::to_string(nth);
    ResetNewFiles();
    RunMonitor monitor;
    CancellingFileSystem cancelling(monitor, nth);
    try {
      const std::string report = RunGeneration(paths_, cancelling, &monitor);
      ASSERT_TRUE(cancelling.asked()) << label;
      EXPECT_TRUE(cancelling.while_putting_in_place()) << label;
      EXPECT_FALSE(cancelling.accepted()) << label;
      EXPECT_FALSE(monitor.Now().can_cancel) << label;
      ExpectComplete(report, label);
    } catch (const GenerationError& error) {
      ASSERT_TRUE(cancelling.asked()) << label << ": " << error.what();
      EXPECT_FALSE(cancelling.while_putting_in_place()) << label;
      EXPECT_TRUE(cancelling.accepted()) << label;
      EXPECT_EQ(error.number(), kErrorCancelled) << label;
      EXPECT_TRUE(monitor.Cancelled()) << label;
      ExpectNothingReplaced(error, label);
      ++accepted;
    }
  }
  // Every step but putting the two files in place.
  EXPECT_EQ(accepted + 2, static_cast<int>(count_steps.steps()));
  EXPECT_GT(accepted, 40);
}

TEST_F(GenerationRunIntegrityTest, ACancelBeforeTheExportIsReadStopsTheRunThere) {
  RunMonitor monitor;
  ASSERT_TRUE(monitor.RequestCancel());
  const GenerationError error =
      CaptureError([&] { RunGeneration(paths_, RealFileSystem(), &monitor); });
  EXPECT_EQ(error.number(), kErrorCancelled);
  EXPECT_EQ(monitor.Now().export_read, 0u);
  EXPECT_EQ(FolderContents(dir_.path()), before_);
}

TEST_F(GenerationRunIntegrityTest, AMonitoredRunCountsEveryByteItReadsAndWrites) {
  RunMonitor monitor;
  ExpectComplete(RunGeneration(paths_, RealFileSystem(), &monitor), "monitored");
  const RunMonitor::Progress progress = monitor.Now();
  const std::uint64_t existing =
      fs::file_size(paths_.existing_dat) + fs::file_size(paths_.existing_dis);
  EXPECT_EQ(progress.export_size, fs::file_size(paths_.xml_export));
  EXPECT_EQ(progress.export_read, progress.export_size);
  EXPECT_EQ(progress.existing_size, existing);
  EXPECT_EQ(progress.existing_read, existing);
  EXPECT_EQ(progress.existing_copied, complete_dat_.size() + complete_dis_.size());
  EXPECT_TRUE(progress.writing);
  EXPECT_FALSE(progress.can_cancel);
  EXPECT_FALSE(monitor.RequestCancel());
}

}  // namespace
}  // namespace quorvane
