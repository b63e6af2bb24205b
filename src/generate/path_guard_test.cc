#include "generate/path_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "generate/file_roles.h"
#include "io/native_path.h"
#include "errors/generation_error.h"
#include "testing/scratch_directory.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// Runs the test from the root folder of the scratch directory's drive, so
// that paths relative to the drive or to its root can name its files.
class PathGuardTest : public testing::Test {
 protected:
  PathGuardTest() : previous_(fs::current_path()) { fs::current_path(dir_.path().root_path()); }
  ~PathGuardTest() override { fs::current_path(previous_); }

  ScratchDirectory dir_;
  fs::path previous_;
};

// The spellings Windows and POSIX systems read differently: each row says
// whether the two paths name one file on each.
TEST_F(PathGuardTest, SameFileFollowsTheSystemsRules) {
  const fs::path in = dir_.Write("in.dat", "CP     1\n");
  const fs::path other = dir_.Write("other.dat", "CP     1\n");  // same size and time
  const fs::path hard_link = dir_.path() / "hard.dat";
  fs::create_hard_link(in, hard_link);
  const fs::path missing = dir_.path() / "new.dat";
  const auto native = [](const fs::path& path) { return path.native(); };
  fs::path::string_type upper_case = native(in);
  for (fs::path::value_type& c : upper_case) {
    if (c >= 'a' && c <= 'z') c = static_cast<fs::path::value_type>(c - 'a' + 'A');
  }
  const fs::path verbatim = fs::path(R"(\\?\)").native() + native(in);

  struct Case {
    fs::path a;
    fs::path b;
    bool same_on_windows;
    bool same_elsewhere;
  };
  std::vector<Case> cases = {
      {in, in, true, true},
      {in, dir_.path() / "sub" / ".." / "in.dat", true, true},
      {in, other, false, false},
      {in, hard_link, true, true},  // the same file on disk
      {missing, dir_.path() / "." / "new.dat", true, true},
      {missing, dir_.path() / "new.dis", false, false},
      {fs::path(), fs::path(), false, false},
      // Relative to the drive's current folder, and to the drive's root.
      {in, in.root_name() / in.relative_path(), true, true},
      {in, in.root_directory() / in.relative_path(), true, true},
      // Letter case, ASCII or not, for files there or not yet.
      {in, upper_case, true, false},
      {missing, dir_.path() / "NEW.DAT", true, false},
      {dir_.path() / PathFromUtf8("\xC3\xA9.dat"), dir_.path() / PathFromUtf8("\xC3\x89.dat"), true,
       false},
      // Both separators.
      {in, in.generic_string(), true, true},
      // The verbatim prefix, for a drive and for a share.
      {in, verbatim, true, false},
      {R"(\\?\UNC\server\share\x.dat)", R"(\\server\share\x.dat)", true, false},
      {R"(\\?\UNC\server\share\x.dat)", R"(\\server\share\y.dat)", false, false},
  };
  // Up from a link to a folder, where links can be made (not under Wine):
  // Windows takes `..` out of the text, POSIX systems go up from the link's
  // target, whether the file is there or not.
  const fs::path target_parent = dir_.path() / "a" / "b";
  fs::create_directories(target_parent / "c");
  const fs::path deep = dir_.path() / "deep";
  std::error_code link_error;
  fs::create_directory_symlink(fs::path("a") / "b" / "c", deep, link_error);
  if (!link_error) {
    const fs::path other_below = dir_.Write("a/b/other.dat", "CP     1\n");
    const Case up_from_link[] = {
        {in, deep / ".." / "in.dat", true, false},
        {target_parent / "in.dat", deep / ".." / "in.dat", false, true},
        {other, deep / ".." / "other.dat", true, false},
        {other_below, deep / ".." / "other.dat", false, true},
        // Past a part not there, `..` still starts from the link's target.
        {in, deep / "x" / ".." / ".." / "in.dat", true, false},
    };
    cases.insert(cases.end(), std::begin(up_from_link), std::end(up_from_link));
  }
  for (const Case& c : cases) {
    const bool expected = kWindowsPaths ? c.same_on_windows : c.same_elsewhere;
    EXPECT_EQ(SameFile(c.a, c.b), expected) << c.a << " " << c.b;
    EXPECT_EQ(SameFile(c.b, c.a), expected) << c.b << " " << c.a;
  }
}

// Several checks share what is learnt of a path; each clash is still found,
// and named by the check that finds it.
TEST_F(PathGuardTest, GuardNewPathsChecksEachNewPathInTurn) {
  const fs::path xml = dir_.Write("export.xml", "<x/>");
  const fs::path in_dat = dir_.Write("in.dat", "CP     1\n");
  const fs::path in_dis = dir_.Write("in.dis", "WP     1\n");
  const fs::path new_dat = dir_.path() / "new.dat";
  const fs::path linked_dat = dir_.path() / "linked.dat";
  fs::create_hard_link(in_dat, linked_dat);
  const auto guard = [&](const fs::path& dat, const fs::path& dis) {
    const NamedFile export_file{xml, kXmlExportRole};
    const NamedFile existing_dat{in_dat, kExistingDatRole};
    const NamedFile existing_dis{in_dis, kExistingDisRole};
    const NamedFile new_dat_file{dat, kNewDatRole};
    const NamedFile new_dis_file{dis, kNewDisRole};
    GuardNewPaths({{new_dat_file, {export_file, existing_dat, existing_dis, new_dis_file}},
                   {new_dis_file, {export_file, existing_dat, existing_dis}}});
  };
  EXPECT_NO_THROW(guard(new_dat, dir_.path() / "new.dis"));
  try {
    guard(new_dat, linked_dat);  // the second check's clash: the first passes it by
    FAIL() << "no clash found";
  } catch (const GenerationError& error) {
    EXPECT_EQ(error.number(), kErrorPathClash);
    const std::string& text = error.description();
    EXPECT_EQ(text.find("The new .DIS file"), 0u) << text;
    EXPECT_NE(text.find("the existing .DAT file"), std::string::npos) << text;
  }
  EXPECT_THROW(guard(new_dat, new_dat), GenerationError);  // the first check's clash
}

#ifdef _WIN32
fs::path ShortName(const fs::path& path) {
  std::wstring short_name(MAX_PATH, L'\0');
  const DWORD size = GetShortPathNameW(path.c_str(), short_name.data(), MAX_PATH);
  short_name.resize(size < MAX_PATH ? size : 0);
  return short_name;
}
#endif

TEST_F(PathGuardTest, ShortNamesNameTheirLongNamesFile) {
#ifdef _WIN32
  const fs::path folder = dir_.path() / "a-folder-with-a-long-name";
  fs::create_directory(folder);
  const fs::path file = dir_.Write("a-folder-with-a-long-name/a-file-with-a-long-name.dat", "CP\n");
  const fs::path short_file = ShortName(file);
  if (short_file.empty() || short_file == file) GTEST_SKIP() << "this volume makes no short names";
  EXPECT_TRUE(SameFile(file, short_file)) << short_file;
  // A new file not there yet, in a folder spelled by its short name.
  EXPECT_TRUE(SameFile(ShortName(folder) / "new.dat", folder / "NEW.dat")) << ShortName(folder);
  EXPECT_FALSE(SameFile(ShortName(folder) / "new.dat", folder / "new.dis"));
#else
  GTEST_SKIP() << "8.3 short names exist only on Windows";
#endif
}

}  // namespace
}  // namespace quorvane
