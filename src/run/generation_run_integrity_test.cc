// A run that fails anywhere must report it, leave the inputs as they were,
// and leave each new path with its previous contents or its complete new
// contents, never a part.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "run/generation_run.h"
#include "run/run_monitor.h"
#include "testing/faulty_file_system.h"
#include "testing/generation_fixture.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPreviousDat = "previous .DAT\r\n";
constexpr const char* kPreviousDis = "previous .DIS\r\n";

std::map<std::string, std::string> FolderContents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = ScratchDirectory::Read(entry.path());
  }
  return files;
}

class GenerationRunIntegrityTest : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> points;
    for (int k = 1; k <= 40; ++k) {
      points.push_back("ControlPointID=\"" + std::to_string(k) + "\" NextDownCP=\"" +
                       std::to_string(k + 1) + "\" DrainageArea=\"" + std::to_string(k) + ".5\"");
    }
    std::string dat = "T1 title\r\n";
    std::string dis = "T1 title\r\n";
    for (int k = 3; k <= 45; k += 2) {
      dat += "CP" + std::string(4, ' ') + (k < 10 ? " " : "") + std::to_string(k) + "     OUT     1.5\r\n";
      dis += "WP" + std::string(4, ' ') + (k < 10 ? " " : "") + std::to_string(k) + "\r\nNOTE\r\n";
    }
    dat += "ED\r\n";
    paths_ = {dir_.Write("export.xml", ExportXml(points)), dir_.Write("in.dat", dat),
              dir_.path() / "new.dat", dir_.Write("in.dis", dis), dir_.path() / "new.dis"};
    ResetNewFiles();
    RunGeneration(paths_, clean_run_);
    complete_dat_ = ScratchDirectory::Read(paths_.new_dat);
    complete_dis_ = ScratchDirectory::Read(paths_.new_dis);
    ResetNewFiles();
    before_ = FolderContents(dir_.path());
  }

  void ResetNewFiles() {
    dir_.Write("new.dat", kPreviousDat);
    dir_.Write("new.dis", kPreviousDis);
  }

  // Checks what a run that stopped with `error` left behind.
  void ExpectWholeFilesOnly(const GenerationError& error, const std::string& label) {
    std::map<std::string, std::string> after = FolderContents(dir_.path());
    const std::string dat = after["new.dat"];
    const std::string dis = after["new.dis"];
    EXPECT_TRUE(dat == kPreviousDat || dat == complete_dat_) << label << ": new .DAT " << dat;
    EXPECT_TRUE(dis == kPreviousDis || dis == complete_dis_) << label << ": new .DIS " << dis;
    // The .DAT file is complete before the .DIS file is begun, and a
    // failure after it says so.
    if (dis == complete_dis_) {
      EXPECT_EQ(dat, complete_dat_) << label;
    }
    EXPECT_EQ(dat == complete_dat_, !error.note().empty()) << label << ": " << error.what();
    // Everything else, inputs included, is as it was: no temporary file stays.
    after.erase("new.dat");
    after.erase("new.dis");
    std::map<std::string, std::string> before = before_;
    before.erase("new.dat");
    before.erase("new.dis");
    EXPECT_EQ(after, before) << label;
  }

  ScratchDirectory dir_;
  RunPaths paths_;
  FaultyFileSystem clean_run_;
  std::string complete_dat_;
  std::string complete_dis_;
  std::map<std::string, std::string> before_;
};

TEST_F(GenerationRunIntegrityTest, EveryFailingFileOperationIsReportedAndReplacesNothingInPart) {
  for (const bool out_of_memory : {false, true}) {
    for (const FileOperation operation : kFileOperations) {
      const std::size_t count = clean_run_.count(operation);
      ASSERT_GT(count, 0u) << FileOperationName(operation);
      for (std::size_t nth = 1; nth <= count; ++nth) {
        const std::string label = std::string(FileOperationName(operation)) + " #" +
                                  std::to_string(nth) + (out_of_memory ? " (memory)" : "");
        ResetNewFiles();
        FaultyFileSystem faulty({operation, nth, out_of_memory});
        const GenerationError error = CaptureError([&] { RunGeneration(paths_, faulty); });
        if (out_of_memory) {
          EXPECT_EQ(error.number(), kErrorOutOfMemory) << label;
          EXPECT_EQ(error.description(), "Out of memory") << label;
        } else {
          EXPECT_EQ(error.number(), kErrorFileSystem) << label;
        }
        ExpectWholeFilesOnly(error, label);
      }
    }
  }
}

TEST_F(GenerationRunIntegrityTest, AnExistingFileChangedDuringTheRunStopsIt) {
  // Each look at an existing file's stamp in turn sees it changed.
  for (std::size_t nth = 1; nth <= clean_run_.count(FileOperation::kStamp); ++nth) {
    ResetNewFiles();
    FaultyFileSystem faulty({FileOperation::kStamp, nth});
    const GenerationError error = CaptureError([&] { RunGeneration(paths_, faulty); });
    EXPECT_NE(error.description().find(kChangedDuringRunReason), std::string::npos)
        << error.description();
  }
}

// A file system on which the existing .DAT file is replaced by another once
// its records have been read, as a program saving it would do.
class ReplacingFileSystem final : public FileSystem {
 public:
  explicit ReplacingFileSystem(std::string replacement) : replacement_(std::move(replacement)) {}
  std::unique_ptr<LineReader> OpenForReading(const NamedFile& file) override {
    if (file.path.filename() == "in.dat" && ++dat_opens_ == 2) {
      const fs::path other = file.path.parent_path() / "other.dat";
      std::ofstream(other, std::ios::binary) << replacement_;
      fs::rename(other, file.path);
    }
    return RealFileSystem().OpenForReading(file);
  }
  std::unique_ptr<LineWriter> OpenForWriting(const NamedFile& file) override {
    return RealFileSystem().OpenForWriting(file);
  }

 private:
  std::string replacement_;
  int dat_opens_ = 0;
};

TEST_F(GenerationRunIntegrityTest, AnExistingFileReplacedBetweenItsReadingsStopsTheRun) {
  const std::string replacement = "T9 another model\r\nCP    99\r\n";
  ReplacingFileSystem replacing(replacement);
  const GenerationError error = CaptureError([&] { RunGeneration(paths_, replacing); });
  EXPECT_EQ(error.description(), "Cannot read the existing .DAT file '" +
                                     paths_.existing_dat.string() + "': " +
                                     std::string(kChangedDuringRunReason));
  EXPECT_EQ(ScratchDirectory::Read(paths_.new_dat), kPreviousDat);
  EXPECT_EQ(ScratchDirectory::Read(paths_.new_dis), kPreviousDis);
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

// The real file system, on which the user asks to cancel the run as the
// `nth` line of any existing file is read.
class CancellingFileSystem final : public FileSystem {
 public:
  CancellingFileSystem(RunMonitor& monitor, std::size_t nth) : monitor_(monitor), nth_(nth) {}

  std::unique_ptr<LineReader> OpenForReading(const NamedFile& file) override {
    class Reader final : public LineReader {
     public:
      Reader(std::unique_ptr<LineReader> inner, CancellingFileSystem& owner)
          : inner_(std::move(inner)), owner_(owner) {}
      bool ReadLine(std::string_view& line) override {
        if (++owner_.lines_ == owner_.nth_) owner_.accepted_ = owner_.monitor_.RequestCancel();
        return inner_->ReadLine(line);
      }
      FileStamp Stamp() override { return inner_->Stamp(); }
      void Close() override { inner_->Close(); }

     private:
      std::unique_ptr<LineReader> inner_;
      CancellingFileSystem& owner_;
    };
    return std::make_unique<Reader>(RealFileSystem().OpenForReading(file), *this);
  }
  std::unique_ptr<LineWriter> OpenForWriting(const NamedFile& file) override {
    return RealFileSystem().OpenForWriting(file);
  }

  std::size_t lines() const { return lines_; }
  std::optional<bool> accepted() const { return accepted_; }

 private:
  RunMonitor& monitor_;
  const std::size_t nth_;
  std::size_t lines_ = 0;
  std::optional<bool> accepted_;
};

TEST_F(GenerationRunIntegrityTest, ACancelEndsTheRunWithNothingReplacedOrIsRefusedOnceReplacingBegan) {
  RunMonitor counting;
  CancellingFileSystem count_lines(counting, 0);
  EXPECT_EQ(RunGeneration(paths_, count_lines, &counting), RunGeneration(paths_));
  int accepted = 0;
  int refused = 0;
  for (std::size_t nth = 1; nth <= count_lines.lines(); ++nth) {
    const std::string label = "cancel at line " + std::to_string(nth);
    ResetNewFiles();
    RunMonitor monitor;
    CancellingFileSystem cancelling(monitor, nth);
    try {
      RunGeneration(paths_, cancelling, &monitor);
      // Too late: the new .DAT file was already being put in place.
      ASSERT_EQ(cancelling.accepted(), std::optional<bool>(false)) << label;
      EXPECT_EQ(ScratchDirectory::Read(paths_.new_dat), complete_dat_) << label;
      EXPECT_EQ(ScratchDirectory::Read(paths_.new_dis), complete_dis_) << label;
      EXPECT_FALSE(monitor.Now().can_cancel) << label;
      ++refused;
    } catch (const GenerationError& error) {
      ASSERT_EQ(cancelling.accepted(), std::optional<bool>(true)) << label << ": " << error.what();
      EXPECT_EQ(error.number(), kErrorCancelled) << label;
      EXPECT_TRUE(error.note().empty()) << label;
      EXPECT_TRUE(monitor.Cancelled()) << label;
      EXPECT_EQ(FolderContents(dir_.path()), before_) << label;
      ++accepted;
    }
  }
  // Cancels came while the records were read, while the .DAT file was
  // copied, and after it was put in place.
  EXPECT_GT(accepted, 40);
  EXPECT_GT(refused, 20);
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

TEST_F(GenerationRunIntegrityTest, AMonitoredRunCountsEveryByteItReads) {
  RunMonitor monitor;
  EXPECT_EQ(RunGeneration(paths_, RealFileSystem(), &monitor), RunGeneration(paths_));
  const RunMonitor::Progress progress = monitor.Now();
  const std::uint64_t existing =
      fs::file_size(paths_.existing_dat) + fs::file_size(paths_.existing_dis);
  EXPECT_EQ(progress.export_size, fs::file_size(paths_.xml_export));
  EXPECT_EQ(progress.export_read, progress.export_size);
  // Every line of these files ends in CR LF, so the counts are exact.
  EXPECT_EQ(progress.existing_size, existing);
  EXPECT_EQ(progress.existing_read, existing);
  EXPECT_EQ(progress.existing_copied, existing);
  EXPECT_TRUE(progress.writing);
  EXPECT_FALSE(progress.can_cancel);
  EXPECT_FALSE(monitor.RequestCancel());
}

}  // namespace
}  // namespace quorvane
