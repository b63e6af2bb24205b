#include "ui/window_model.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/memory_settings_store.h"
#include "testing/scratch_directory.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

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

TEST(WindowModelTest, TypingSavesNothingButABrowseSavesItsBoxAndFolderAtOnce) {
  MemorySettings settings;
  WindowModel model(settings, IsFolder);
  model.SetText(PathBoxId::kXmlExport, "/typed.xml");
  EXPECT_TRUE(settings.values().empty());

  model.Browsed(PathBoxId::kNewDis, "/chosen/new.dis");
  EXPECT_EQ(settings.values(),
            (MemorySettings::Values{{"NewDISFile", "/chosen/new.dis"}, {"LastFolder", "/chosen"}}));
  EXPECT_EQ(model.TakeSettingsNotice(), "");
}

TEST(WindowModelTest, SettingsThatCannotBeReadAreSaidOnceAndEachFailedSaveWithWhereAndWhy) {
  const std::string cannot_read =
      "The saved paths could not be read: the boxes show the first-start paths.";
  const std::string cannot_save =
      "The paths could not be saved for the next start in '/home/k/.config/q.conf': Permission denied.";
  struct Case {
    const char* label;
    bool cannot_read;
    bool cannot_write;
    std::string at_start;
    std::string after_saving;
  };
  const Case cases[] = {
      {"unreadable", true, false, cannot_read, ""},
      {"unwritable", false, true, "", cannot_save},
      {"both", true, true, cannot_read, cannot_save},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.label);
    MemorySettings settings;
    settings.cannot_read = test.cannot_read;
    settings.cannot_write = test.cannot_write;
    settings.write_failure = {"/home/k/.config/q.conf", "Permission denied"};
    WindowModel model(settings, IsFolder);
    EXPECT_EQ(model.Text(PathBoxId::kNewDat), InitialText(PathBoxId::kNewDat));
    EXPECT_EQ(model.TakeSettingsNotice(), test.at_start);
    EXPECT_EQ(model.TakeSettingsNotice(), "");

    model.Browsed(PathBoxId::kNewDis, "/chosen/new.dis");
    EXPECT_EQ(model.TakeSettingsNotice(), test.after_saving);
    EXPECT_EQ(model.TakeSettingsNotice(), "");
    // The run goes on all the same; its own failed save is said again, as
    // the window's box at the run's end shows it.
    EXPECT_EQ(model.StartRun().new_dis, fs::path("/chosen/new.dis"));
    EXPECT_EQ(model.TakeSettingsNotice(), test.after_saving);
  }

  // A store that cannot tell where or why.
  MemorySettings silent;
  silent.cannot_write = true;
  WindowModel model(silent, IsFolder);
  model.StartRun();
  EXPECT_EQ(model.TakeSettingsNotice(), "The paths could not be saved for the next start.");
}

TEST(WindowModelTest, ANoticeIsAParagraphAfterTheBoxText) {
  const std::string notice = "The paths could not be saved for the next start.";
  EXPECT_EQ(WithNotice("added:\r\n   101\r\n", notice), "added:\r\n   101\r\n\r\n" + notice);
  EXPECT_EQ(WithNotice("Error 75: no disk", notice), "Error 75: no disk\r\n\r\n" + notice);
  EXPECT_EQ(WithNotice("", notice), notice);
  EXPECT_EQ(WithNotice("report\r\n", ""), "report\r\n");
}

TEST(WindowModelTest, OnWindowsAPathInOnePairOfQuotesIsReadWithoutThem) {
  struct Case {
    std::string_view text;
    std::string_view on_windows;
  };
  const Case cases[] = {
      {R"("Z:\models\kirn.dat")", R"(Z:\models\kirn.dat)"},
      {R"("Z:\my models\kirn.dat")", R"(Z:\my models\kirn.dat)"},
      {R"(Z:\models\kirn.dat)", R"(Z:\models\kirn.dat)"},
      {R"("")", ""},
      {R"(")", R"(")"},                          // one quote is no pair
      {R"("Z:.dat)", R"("Z:.dat)"},          // nor is an unclosed one
      {R"("a" "b")", R"("a" "b")"},              // two quoted paths are not one
      {R"( "Z:.dat")", R"( "Z:.dat")"},      // nothing round the pair
  };
  for (const Case& test : cases) {
    EXPECT_EQ(PathTextOfBox(test.text, true), test.on_windows) << test.text;
    // Elsewhere a file name may hold a double quote.
    EXPECT_EQ(PathTextOfBox(test.text, false), test.text) << test.text;
  }

}

TEST(WindowModelTest, ARunAndTheNextStartUseThePathAQuotedBoxNames) {
  ScratchDirectory dir;
  const std::string models = Utf8FromPath(dir.path() / "my models");
  fs::create_directories(PathFromUtf8(models));
  const std::string quoted = '"' + models + "/kirn.dat\"";
  const std::string used = kWindowsPaths ? models + "/kirn.dat" : quoted;

  // A browse from the box starts in the folder it names.
  MemorySettings settings;
  WindowModel model(settings, IsFolder);
  model.SetText(PathBoxId::kExistingDat, quoted);
  const BrowseStart start = kWindowsPaths ? BrowseStart{models, "kirn.dat"} : BrowseStart{};
  EXPECT_EQ(model.StartOfBrowse(PathBoxId::kExistingDat), start);

  EXPECT_EQ(model.StartRun().existing_dat, PathFromUtf8(used));
  EXPECT_EQ(settings.values().at("InDATFile"), used);
  EXPECT_EQ(model.Text(PathBoxId::kExistingDat), used);
  EXPECT_EQ(WindowModel(settings, IsFolder).Text(PathBoxId::kExistingDat), used);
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

}  // namespace
}  // namespace quorvane
