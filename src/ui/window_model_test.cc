#include "ui/window_model.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "errors/generation_error.h"
#include "testing/memory_settings_store.h"
#include "testing/scratch_directory.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

using MemorySettings = MemorySettingsStore;

bool IsFolder(const fs::path& path) { return fs::is_directory(path); }

TEST(WindowModelTest, AFirstStartShowsTheInitialTextsAndARunSavesThemForTheNext) {
  MemorySettings settings;
  WindowModel first(settings, IsFolder);
  for (const PathBoxId box : kPathBoxes) EXPECT_EQ(first.Text(box), InitialText(box));

  const std::string names[] = {"export \xC3\xA9.xml", "in.dis", "in.dat", "new.dis", "new.dat"};
  for (const PathBoxId box : kPathBoxes) first.SetText(box, "/runs/" + names[static_cast<int>(box)]);
  first.Browsed(PathBoxId::kNewDat, "/runs/new.dat");
  const RunPaths paths = first.StartRun();

  // Each box feeds its own path of the run.
  EXPECT_EQ(paths.xml_export, PathFromUtf8("/runs/export \xC3\xA9.xml"));
  EXPECT_EQ(paths.existing_dis, fs::path("/runs/in.dis"));
  EXPECT_EQ(paths.existing_dat, fs::path("/runs/in.dat"));
  EXPECT_EQ(paths.new_dis, fs::path("/runs/new.dis"));
  EXPECT_EQ(paths.new_dat, fs::path("/runs/new.dat"));
  WindowModel next(settings, IsFolder);
  for (const PathBoxId box : kPathBoxes) EXPECT_EQ(next.Text(box), first.Text(box));
  EXPECT_EQ(settings.values().at("LastFolder"), "/runs");
  EXPECT_EQ(settings.values().at("InXMLFile"), "/runs/export \xC3\xA9.xml");
}

TEST(WindowModelTest, TypingAloneSavesNothing) {
  MemorySettings settings;
  WindowModel model(settings, IsFolder);
  model.SetText(PathBoxId::kXmlExport, "/typed.xml");
  model.Browsed(PathBoxId::kNewDis, "/chosen/new.dis");
  EXPECT_TRUE(settings.values().empty());
}

TEST(WindowModelTest, EachBrowseStartsFromItsOwnBoxAndNeverShowsAnotherBoxsFile) {
  ScratchDirectory dir;
  const fs::path models = dir.path() / "models";
  const fs::path other = dir.path() / "other";
  fs::create_directories(models);
  fs::create_directories(other);
  const std::string models_text = Utf8FromPath(models);
  const std::string other_text = Utf8FromPath(other);
  const std::string gone = Utf8FromPath(dir.path() / "gone");
  MemorySettings settings;
  WindowModel model(settings, IsFolder);

  struct Case {
    const char* label;
    std::string box_text;
    std::string last_browsed;  // chosen through another box first; empty for none
    BrowseStart expected;
  };
  const Case cases[] = {
      {"own folder, own name", models_text + "/kirn.dat", "", {models_text, "kirn.dat"}},
      {"own folder though another box browsed elsewhere", models_text + "/kirn.dat",
       other_text + "/x.dis", {models_text, "kirn.dat"}},
      {"folder gone: last folder, no name", gone + "/kirn.dat", other_text + "/x.dis",
       {other_text, ""}},
      {"no folder in the text: last folder", "kirn.dat", other_text + "/x.dis", {other_text, ""}},
      {"initial text of another machine", std::string(InitialText(PathBoxId::kExistingDat)),
       other_text + "/x.dis", {other_text, ""}},
      {"nothing known: home folder", gone + "/kirn.dat", "", {"", ""}},
      {"last folder gone too: home folder", gone + "/kirn.dat", gone + "/x.dis", {"", ""}},
  };
  for (const Case& test : cases) {
    MemorySettings fresh;
    WindowModel window(fresh, IsFolder);
    if (!test.last_browsed.empty()) window.Browsed(PathBoxId::kNewDis, test.last_browsed);
    window.SetText(PathBoxId::kExistingDat, test.box_text);
    EXPECT_EQ(window.StartOfBrowse(PathBoxId::kExistingDat), test.expected) << test.label;
  }

  // A relative path's folder is the working folder the run would use.
  model.SetText(PathBoxId::kNewDat, "new.dat");
  model.Browsed(PathBoxId::kExistingDis, models_text + "/kirn.dis");
  EXPECT_EQ(model.StartOfBrowse(PathBoxId::kNewDat), (BrowseStart{models_text, ""}));
}

TEST(WindowModelTest, ALongRunShowsHowFarReadingThenWritingHasGot) {
  RunMonitor::Progress progress;
  progress.export_size = 1000;
  progress.existing_size = 1000;
  progress.export_read = 500;
  progress.existing_read = 300;

  const RunView early = WindowModel::ViewOf(progress, milliseconds(200));
  EXPECT_FALSE(early.show_progress);
  const RunView reading = WindowModel::ViewOf(progress, milliseconds(700));
  EXPECT_TRUE(reading.show_progress);
  EXPECT_EQ(reading.percent, 20);
  EXPECT_EQ(reading.stage, "Reading: export 50%, existing files 30%");
  EXPECT_TRUE(reading.can_cancel);

  progress.export_read = 1000;
  progress.existing_read = 1000;
  progress.writing = true;
  progress.existing_copied = 600;
  progress.can_cancel = false;
  const RunView writing = WindowModel::ViewOf(progress, milliseconds(900));
  EXPECT_EQ(writing.percent, 80);
  EXPECT_EQ(writing.stage, "Writing the new files: 60%");
  EXPECT_FALSE(writing.can_cancel);

  // Sizes unknown, or files that grew: never past the end, never a division
  // by zero.
  RunMonitor::Progress odd;
  odd.export_read = 10;
  odd.existing_read = 10;
  EXPECT_EQ(WindowModel::ViewOf(odd, milliseconds(900)).percent, 0);
  odd.export_size = 5;
  EXPECT_EQ(WindowModel::ViewOf(odd, milliseconds(900)).stage, "Reading: export 100%, existing files 0%");
}

TEST(WindowModelTest, MessagesTellReportsFromErrorsAndShowWhatWasWritten) {
  const MessageView report = WindowModel::ReportMessage("Caf\xE9\r\n\x80");
  EXPECT_FALSE(report.is_error);
  EXPECT_EQ(report.caption, "QuorvaneFinal2");
  EXPECT_EQ(report.text, "Caf\xC3\xA9\r\n\xE2\x82\xAC");

  const GenerationError plain(75, "no disk");
  EXPECT_EQ(WindowModel::ErrorMessage(plain).text, "Error 75: no disk");
  EXPECT_TRUE(WindowModel::ErrorMessage(plain).is_error);
  const GenerationError noted =
      plain.WithNote(ErrorDescription("The new .DAT file '").Path("/r/new.dat").Text("' was written."));
  EXPECT_EQ(WindowModel::ErrorMessage(noted).text,
            "Error 75: no disk\r\n\r\nThe new .DAT file '/r/new.dat' was written.");
  EXPECT_EQ(WindowModel::FaultMessage("out of luck").text, "Error: out of luck");
  EXPECT_EQ(WindowModel::FaultMessage("out of luck").caption, "QuorvaneFinal2");
}

TEST(WindowModelTest, ARunsOutcomeIsItsReportItsErrorOrNothingWhenCancelled) {
  RunMonitor running;
  const auto report = WindowModel::OutcomeOf([] { return std::string("Added:\r\n"); }, running);
  ASSERT_TRUE(report.has_value());
  EXPECT_FALSE(report->is_error);
  EXPECT_EQ(report->text, "Added:\r\n");

  const auto failed = [] () -> std::string { throw GenerationError(75, "no disk"); };
  const auto error = WindowModel::OutcomeOf(failed, running);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->text, "Error 75: no disk");
  const auto fault = WindowModel::OutcomeOf([] () -> std::string { throw std::bad_alloc(); }, running);
  ASSERT_TRUE(fault.has_value());
  EXPECT_TRUE(fault->is_error);

  // Once a cancel is accepted, whatever error stopped the run, none took place.
  RunMonitor cancelled;
  ASSERT_TRUE(cancelled.RequestCancel());
  EXPECT_FALSE(WindowModel::OutcomeOf(failed, cancelled).has_value());
  EXPECT_FALSE(WindowModel::OutcomeOf([] () -> std::string { throw CancelledError(); }, cancelled));
}

}  // namespace
}  // namespace quorvane
