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

}  // namespace
}  // namespace quorvane
