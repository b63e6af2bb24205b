#include "run/generation_run.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "io/native_path.h"
#include "testing/generation_fixture.h"

#ifdef __GLIBC__
#include <pthread.h>
#endif
#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>

#include <fstream>
#include <thread>
#endif

namespace quorvane {
namespace {

namespace fs = std::filesystem;

class GenerationRunTest : public testing::Test {
 protected:
  void SetUp() override {
    paths_ = {dir_.Write("export.xml", ExportXml({R"(ControlPointID="1" NextDownCP="2")",
                                                  R"(ControlPointID="2")"})),
              dir_.Write("in.dat", kDat), dir_.path() / "new.dat", dir_.Write("in.dis", kDis),
              dir_.path() / "new.dis"};
  }

  void ExpectInputsUnchanged() {
    EXPECT_EQ(ScratchDirectory::Read(paths_.existing_dat), kDat);
    EXPECT_EQ(ScratchDirectory::Read(paths_.existing_dis), kDis);
  }

  static constexpr const char* kDat = "CP     1\nCP     3\n";
  static constexpr const char* kDis = "WP     1\nWP     2\n";
  ScratchDirectory dir_;
  RunPaths paths_;
};

TEST_F(GenerationRunTest, JoinsTheReportsWithCrLf) {
  // The .DAT report ends with a listed identifier, so an empty line follows.
  EXPECT_EQ(RunGeneration(paths_),
            "The following CP IDs were added to DAT file:\r\n     2\r\n"
            "The following CP IDs were removed from DAT file:\r\n     3\r\n"
            "\r\n"
            "No CP IDs were added to DIS file:\r\n"
            "No CP IDs were removed from DIS file:");
  EXPECT_EQ(ScratchDirectory::Read(paths_.new_dat),
            "CP     1       2" + std::string(64, ' ') + "\r\nCP     2     OUT\r\n");
  EXPECT_EQ(ScratchDirectory::Read(paths_.new_dis), CrLfLines({"WP     1" + std::string(32, ' '),
                                                              "WP     2" + std::string(32, ' ')}));
  ExpectInputsUnchanged();
}

TEST_F(GenerationRunTest, NewPathNamingAnotherFileStopsBeforeAnythingIsReadOrWritten) {
  const fs::path other_spelling = dir_.path() / "sub" / ".." / "in.dat";
  const fs::path trailing_separator = paths_.existing_dis.string() + "/";
  const fs::path up_from_below = paths_.existing_dat / "x" / "..";
  const fs::path hard_link = dir_.path() / "hard.xml";
  fs::create_hard_link(paths_.xml_export, hard_link);

  struct Clash {
    fs::path RunPaths::*field;
    fs::path value;
  };
  std::vector<Clash> clashes = {
      {&RunPaths::new_dat, paths_.xml_export},  {&RunPaths::new_dat, other_spelling},
      {&RunPaths::new_dat, paths_.existing_dis}, {&RunPaths::new_dat, paths_.new_dis},
      {&RunPaths::new_dis, hard_link},           {&RunPaths::new_dis, paths_.existing_dat},
      {&RunPaths::new_dis, trailing_separator},  {&RunPaths::new_dat, up_from_below},
      {&RunPaths::new_dis, paths_.new_dat.string() + "/"},
  };
  // Where the system cannot make symbolic links (Wine), the hard link above
  // shows the same fault.
  const fs::path link = dir_.path() / "link.dis";
  std::error_code link_error;
  fs::create_symlink(paths_.existing_dis, link, link_error);
  if (!link_error) clashes.push_back({&RunPaths::new_dis, link});
  if (kWindowsPaths) {
    // Another spelling of the same name under Windows rules.
    fs::path::string_type upper_case = paths_.existing_dat.native();
    for (fs::path::value_type& c : upper_case) {
      if (c >= 'a' && c <= 'z') c = static_cast<fs::path::value_type>(c - 'a' + 'A');
    }
    clashes.push_back({&RunPaths::new_dat, fs::path(upper_case)});
    clashes.push_back({&RunPaths::new_dis, paths_.new_dat.generic_string()});
  }
  for (const Clash& clash : clashes) {
    RunPaths paths = paths_;
    paths.*clash.field = clash.value;
    const GenerationError error = CaptureError([&] { RunGeneration(paths); });
    EXPECT_EQ(error.number(), kErrorPathClash) << clash.value;
    EXPECT_NE(error.description().find("'" + clash.value.string() + "'"), std::string::npos)
        << error.description();
    EXPECT_FALSE(fs::exists(paths_.new_dat));
    EXPECT_FALSE(fs::exists(paths_.new_dis));
    ExpectInputsUnchanged();
  }
}

// A folder or a pipe where an existing file should be is refused first,
// before an export that cannot be used is read, whichever file it is.
TEST_F(GenerationRunTest, ExistingPathThatIsNoRegularFileIsRefusedBeforeTheExportIsRead) {
  dir_.Write("export.xml", "<!DOCTYPE Export SYSTEM \"elsewhere.dtd\"><Export/>");
  for (fs::path RunPaths::*existing : {&RunPaths::existing_dat, &RunPaths::existing_dis}) {
    RunPaths paths = paths_;
    paths.*existing = dir_.path() / "folder";
    fs::create_directories(paths.*existing);
    const GenerationError error = CaptureError([&] { RunGeneration(paths); });
    const std::string role = existing == &RunPaths::existing_dat ? ".DAT" : ".DIS";
    EXPECT_EQ(error.number(), kErrorFileSystem) << error.what();
    EXPECT_EQ(error.description().rfind("Cannot open the existing " + role + " file '", 0), 0u)
        << error.description();
    EXPECT_FALSE(fs::exists(paths_.new_dat));
    EXPECT_FALSE(fs::exists(paths_.new_dis));
  }
}

#if defined(__unix__) || defined(__APPLE__)
// The export is read once from start to end, so a pipe (a shell's process
// substitution, say) serves as well as a file.
TEST_F(GenerationRunTest, ExportFromAPipe) {
  const std::string report = RunGeneration(paths_);
  const std::string new_dat = ScratchDirectory::Read(paths_.new_dat);
  const std::string xml = ScratchDirectory::Read(paths_.xml_export);
  fs::remove(paths_.new_dat);
  fs::remove(paths_.new_dis);
  RunPaths paths = paths_;
  paths.xml_export = dir_.path() / "export.fifo";
  ASSERT_EQ(mkfifo(paths.xml_export.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(paths.xml_export, std::ios::binary) << xml; });
  std::string got;
  try {
    got = RunGeneration(paths);
  } catch (const GenerationError& error) {
    ADD_FAILURE() << error.what();
    // The writer waits until the pipe has a reader.
    std::ifstream drain(paths.xml_export, std::ios::binary);
  }
  writer.join();
  EXPECT_EQ(got, report);
  EXPECT_EQ(ScratchDirectory::Read(paths_.new_dat), new_dat);
}
#endif

// A backup replaces what is at its name, as a new file does: a name that is
// an input or a new path is refused before anything is read.
TEST_F(GenerationRunTest, BackupNamingAnotherFileStopsBeforeAnythingIsRead) {
  struct Case {
    fs::path RunPaths::*new_path;
    const char* new_name;
    const char* suffix;
    const char* role;
  };
  const Case cases[] = {
      {&RunPaths::new_dat, "export", ".xml", "backup of the new .DAT file"},
      {&RunPaths::new_dis, "in", ".dat", "backup of the new .DIS file"},
      {&RunPaths::new_dis, "new", ".dat", "backup of the new .DIS file"},
  };
  for (const Case& c : cases) {
    RunPaths paths = paths_;
    paths.*c.new_path = dir_.path() / c.new_name;
    RunOptions options;
    options.backup = {BackupStyle::kSimple, c.suffix};
    const GenerationError error = CaptureError([&] { RunGeneration(paths, options); });
    EXPECT_EQ(error.number(), kErrorPathClash) << c.suffix;
    EXPECT_EQ(error.description().rfind(std::string("The ") + c.role + " '", 0), 0u)
        << error.description();
    EXPECT_FALSE(fs::exists(paths.*c.new_path));
    ExpectInputsUnchanged();
  }
}

// Both backups are checked before either is made: a run stopped by the
// second keeps the first's older backup, and replaces nothing.
TEST_F(GenerationRunTest, ARunStoppedByABackupKeepsEveryOlderBackup) {
  dir_.Write("new.dat", "previous .DAT\r\n");
  dir_.Write("new.dis", "previous .DIS\r\n");
  dir_.Write("new.dat~", "older .DAT backup\r\n");
  fs::create_directory(dir_.path() / "new.dis~");
  const std::map<std::string, std::string> before = FolderContents(dir_.path());
  RunOptions options;
  options.backup = {BackupStyle::kSimple, "~"};
  const GenerationError error = CaptureError([&] { RunGeneration(paths_, options); });
  EXPECT_EQ(error.number(), kErrorFileSystem);
  EXPECT_EQ(error.description().rfind("Cannot make the backup of the new .DIS file '", 0), 0u)
      << error.description();
  EXPECT_EQ(FolderContents(dir_.path()), before);
}

// A thread the system cannot start ends the run before any file is
// written. The system says only that it has no resources for the thread (as
// at a limit on processes), so the error says that, not that memory ran out.
TEST_F(GenerationRunTest, ThreadThatCannotStartSaysSo) {
#ifdef __GLIBC__
  pthread_attr_t saved;
  ASSERT_EQ(pthread_getattr_default_np(&saved), 0);
  struct Restore {
    pthread_attr_t* saved;
    ~Restore() {
      pthread_setattr_default_np(saved);
      pthread_attr_destroy(saved);
    }
  } restore{&saved};
  pthread_attr_t unstartable;
  pthread_attr_init(&unstartable);
  // No address space holds such a stack: every new thread fails to start.
  pthread_attr_setstacksize(&unstartable, std::size_t{1} << 60);
  ASSERT_EQ(pthread_setattr_default_np(&unstartable), 0);
  pthread_attr_destroy(&unstartable);
  const GenerationError error = CaptureError([&] { RunGeneration(paths_); });
  EXPECT_EQ(std::string(error.what()),
            "Error 75: Cannot start a thread of the run: Resource temporarily unavailable (a "
            "limit on processes and threads, or on memory for their stacks, was reached)");
  EXPECT_FALSE(fs::exists(paths_.new_dat));
  EXPECT_FALSE(fs::exists(paths_.new_dis));
#else
  GTEST_SKIP() << "needs the GNU C library's default thread attributes";
#endif
}

// ----- Errors: the first in the order of the steps, and nothing replaced.

enum class Unwritable { kNone, kNewDat, kNewDis };

struct RunErrorCase {
  const char* name;
  std::vector<std::string> control_points;
  std::optional<std::string> dat;  // missing when empty
  std::optional<std::string> dis;
  Unwritable unwritable;  // a folder stands at that new path
  int number;
  std::string description_start;
};

void PrintTo(const RunErrorCase& test, std::ostream* out) { *out << test.name; }

class RunErrorTest : public testing::TestWithParam<RunErrorCase> {};

// Whichever step fails, each new path is left as it was, whether it held an
// earlier file or was missing, and the error has no note.
TEST_P(RunErrorTest, StopsWithTheFirstErrorAndLeavesBothNewPathsAsTheyWere) {
  const RunErrorCase& test = GetParam();
  for (const bool previous : {false, true}) {
    ScratchDirectory dir;
    const RunPaths paths = {dir.Write("export.xml", ExportXml(test.control_points)),
                            test.dat ? dir.Write("in.dat", *test.dat) : dir.path() / "in.dat",
                            dir.path() / "new.dat",
                            test.dis ? dir.Write("in.dis", *test.dis) : dir.path() / "in.dis",
                            dir.path() / "new.dis"};
    if (test.unwritable == Unwritable::kNewDat) {
      fs::create_directory(paths.new_dat);
    } else if (previous) {
      dir.Write("new.dat", "previous .DAT\r\n");
    }
    if (test.unwritable == Unwritable::kNewDis) {
      fs::create_directory(paths.new_dis);
    } else if (previous) {
      dir.Write("new.dis", "previous .DIS\r\n");
    }
    const std::map<std::string, std::string> before = FolderContents(dir.path());
    const GenerationError error = CaptureError([&] { RunGeneration(paths); });
    EXPECT_EQ(error.number(), test.number) << error.what();
    EXPECT_EQ(error.description().rfind(test.description_start, 0), 0u) << error.description();
    EXPECT_EQ(error.note(), "");
    EXPECT_EQ(FolderContents(dir.path()), before) << "previous files: " << previous;
  }
}

const std::vector<std::string> kTwoPoints = {R"(ControlPointID="1" NextDownCP="2")",
                                             R"(ControlPointID="2")"};
const std::vector<std::string> kWideDrainageArea = {
    R"(ControlPointID="1" DrainageArea="1234567.89")"};
const std::vector<std::string> kWideDownstreamAndDrainageArea = {
    R"(ControlPointID="1" NextDownCP="123456789" DrainageArea="1234567.89")"};
const std::string kGoodDat = "CP     1\nCP     3\n";
const std::string kGoodDis = "WP     1\nWP     2\n";
const std::string kDuplicateDat = "CP     1\nCP 1.0\n";
const std::string kDuplicateDis = "WP     1\nWP  1.00\n";

INSTANTIATE_TEST_SUITE_P(
    Steps, RunErrorTest,
    testing::ValuesIn(std::vector<RunErrorCase>{
        // The .DIS step's errors, each found before anything is put in place.
        {"ExistingDisMissing", kTwoPoints, kGoodDat, std::nullopt, Unwritable::kNone,
         kErrorFileSystem, "Cannot open the existing .DIS file '"},
        {"DuplicateInDis", kTwoPoints, kGoodDat, kDuplicateDis, Unwritable::kNone,
         kErrorDuplicateInFile, "Duplicate Entry for CP ID found in DIS file:      1"},
        {"NoWpRecords", kTwoPoints, kGoodDat, "T1\nwp 1\n", Unwritable::kNone, kErrorNoRecords,
         "No WP records found in DIS file: "},
        {"WpValueTooWide", kWideDrainageArea, kGoodDat, kGoodDis, Unwritable::kNone,
         kErrorFieldDoesNotFit, "The drainage area '1234567.9' of the WP record"},
        {"NewDisUnwritable", kTwoPoints, kGoodDat, kGoodDis, Unwritable::kNewDis,
         kErrorFileSystem, "Cannot open the new .DIS file '"},
        // The .DAT step's errors come before the .DIS step's.
        {"DuplicateInDatBeforeDuplicateInDis", kTwoPoints, kDuplicateDat, kDuplicateDis,
         Unwritable::kNone, kErrorDuplicateInFile,
         "Duplicate Entry for CP ID found in DAT file:      1"},
        {"NoCpRecordsBeforeExistingDisMissing", kTwoPoints, "T1\n", std::nullopt, Unwritable::kNone,
         kErrorNoRecords, "No CP records found in DAT file: "},
        {"CpFieldTooWideBeforeWpValueTooWide", kWideDownstreamAndDrainageArea, kGoodDat, kGoodDis,
         Unwritable::kNone, kErrorFieldDoesNotFit, "The downstream control point '123456789'"},
        {"NewDatUnwritableBeforeExistingDisMissing", kTwoPoints, kGoodDat, std::nullopt,
         Unwritable::kNewDat, kErrorFileSystem, "Cannot open the new .DAT file '"},
        {"NewDatUnwritableBeforeWpValueTooWide", kWideDrainageArea, kGoodDat, kGoodDis,
         Unwritable::kNewDat, kErrorFileSystem, "Cannot open the new .DAT file '"},
        // The export's errors come first, though the existing .DAT file is
        // read beside it.
        {"ExportDuplicateBeforeExistingDatMissing",
         {R"(ControlPointID="a7")", R"(ControlPointID="A7")"}, std::nullopt, kGoodDis,
         Unwritable::kNone, kErrorDuplicateInExport,
         "Duplicate Entry for CP ID found in GIS records:     A7"},
        {"ExportWithoutControlPointsBeforeDuplicateInDat", {}, kDuplicateDat, kDuplicateDis,
         Unwritable::kNone, kErrorUnusableExport, "The XML export '"},
    }),
    [](const testing::TestParamInfo<RunErrorCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvane
