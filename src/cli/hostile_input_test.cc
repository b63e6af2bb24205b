// The batch command fed broken and hostile inputs: each run must end with a
// clear error (or the right output), and no file may change, nor appear,
// unless the run succeeds, and then only the two new files.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli_app.h"
#include "io/native_file.h"
#include "testing/captured_stream.h"
#include "testing/child_process.h"
#include "testing/entity_bomb.h"
#include "testing/scratch_directory.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// The five paths in the batch command's order.
enum Slot { kXml, kInDat, kNewDat, kInDis, kNewDis, kSlotCount };
const char* const kSlotNames[] = {"Xml", "InDat", "NewDat", "InDis", "NewDis"};

// Two control points; the .DAT file has a record of the first, the .DIS
// file of the first and of one that the export lacks.
const std::string kControlPoints =
    "<Export>\n"
    "  <ControlPoint ControlPointID=\"1\" NextDownCP=\"2\" DrainageArea=\"1.5\""
    " CurveNumber=\"70\" MeanPrecip=\"30\" Multiplier=\"1\"/>\n"
    "  <ControlPoint ControlPointID=\"2\" NextDownCP=\"-1\" DrainageArea=\"2\""
    " CurveNumber=\"75\" MeanPrecip=\"31\" Multiplier=\"1.25\"/>\n"
    "</Export>\n";
const std::string kExport = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + kControlPoints;
const std::string kDat = "T1 title\r\nCP     1     OUT    12.5\r\nED\r\n";
const std::string kDis = "T1 title\r\nWP     1\r\nWP     3\r\n";

const std::string kExpectedDat = "T1 title\r\nCP     1       2    12.5" + std::string(56, ' ') +
                            "\r\nCP     2     OUT\r\nED\r\n";
const std::string kExpectedDis =
    "T1 title\r\nWP     1     1.5    70.0    30.0    1.00\r\nWP     2     2.0    75.0    31.0    1.25\r\n";
const std::string kExpectedReport =
    "The following CP IDs were added to DAT file:\r\n     2\r\n"
    "No CP IDs were removed from DAT file:\r\n"
    "The following CP IDs were added to DIS file:\r\n     2\r\n"
    "The following CP IDs were removed from DIS file:\r\n     3\r\n";

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

// A directory's files by path (a link by "-> " and its target, a folder by
// "<dir>"), to compare before and after a run.
std::map<fs::path, std::string> Snapshot(const fs::path& root) {
  std::map<fs::path, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_symlink()) {
      files[entry.path()] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      files[entry.path()] = "<dir>";
    } else if (!entry.is_regular_file()) {
      files[entry.path()] = "<special>";  // reading a pipe would block
    } else {
      files[entry.path()] = ScratchDirectory::Read(entry.path());
    }
  }
  return files;
}

class HostileInputTest : public testing::Test {
 protected:
  HostileInputTest() {
    paths_[kXml] = dir_.Write("export.xml", kExport);
    paths_[kInDat] = dir_.Write("in.dat", kDat);
    paths_[kNewDat] = dir_.path() / "new.dat";
    paths_[kInDis] = dir_.Write("in.dis", kDis);
    paths_[kNewDis] = dir_.path() / "new.dis";
  }

  Outcome Run() {
    CapturedStream out;
    CapturedStream err;
    std::vector<std::string> arguments = options_;
    arguments.push_back("--");
    for (const fs::path& path : paths_) arguments.push_back(path.string());
#if defined(__unix__) || defined(__APPLE__)
    if (as_nobody_) {
      // Permissions do not bind root: the run is made by nobody, in a child
      // that writes into the same captured streams.
      std::fflush(nullptr);
      const pid_t child = fork();
      if (child == 0) {
        int status = 99;
        if (setgid(kNobody) == 0 && setuid(kNobody) == 0) {
          status = RunCli(arguments, out.get(), err.get());
        }
        std::fflush(nullptr);
        _exit(status);
      }
      int wait_status = 0;
      waitpid(child, &wait_status, 0);
      return {WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1, out.Contents(),
              err.Contents()};
    }
#endif
    const int status = RunCli(arguments, out.get(), err.get());
    return {status, out.Contents(), err.Contents()};
  }

#if defined(__unix__) || defined(__APPLE__)
  static constexpr uid_t kNobody = 65534;

  // Has later runs made by the user nobody, when this test runs as root, in
  // a scratch folder nobody may write. Returns false when nobody cannot
  // reach it (a private temporary folder).
  bool RunAsNobodyIfRoot() {
    if (geteuid() != 0) return true;
    for (fs::path folder = dir_.path().parent_path(); folder != folder.root_path();
         folder = folder.parent_path()) {
      struct stat status {};
      if (stat(folder.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) return false;
    }
    fs::permissions(dir_.path(), fs::perms::all);
    as_nobody_ = true;
    return true;
  }
#endif

  // Runs and checks that nothing under the scratch directory changed but the
  // new files named in `written`.
  Outcome RunExpectingOnlyWritten(const std::vector<Slot>& written) {
    std::map<fs::path, std::string> expected = Snapshot(dir_.path());
    const Outcome outcome = Run();
    std::map<fs::path, std::string> after = Snapshot(dir_.path());
    for (Slot slot : written) {
      after.erase(paths_[slot]);
      expected.erase(paths_[slot]);
    }
    EXPECT_EQ(after, expected) << "files changed by a run that stopped with " << outcome.err;
    return outcome;
  }

  ScratchDirectory dir_;
  fs::path paths_[kSlotCount];
  std::vector<std::string> options_;  // before the paths
  bool as_nobody_ = false;
};

// ----- The five paths: missing, a folder, empty text, unusable.

enum class PathKind {
  kMissing, kMissingFolder, kFolder, kEmptyText, kDevFull, kFifo, kNoPermission
};

struct PathCase {
  const char* name;
  Slot slot;
  PathKind kind;
  // Exact standard error, "{}" standing for the path; empty for a success.
  std::string error;
};

void PrintTo(const PathCase& test, std::ostream* out) { *out << test.name; }

class PathTest : public HostileInputTest, public testing::WithParamInterface<PathCase> {};

TEST_P(PathTest, StopsWithAClearErrorAndTouchesNothingElse) {
  const PathCase& test = GetParam();
  fs::path& path = paths_[test.slot];
  switch (test.kind) {
    case PathKind::kMissing:
      fs::remove(path);
      path.replace_filename("absent-" + path.filename().string());
      break;
    case PathKind::kMissingFolder:
      path = dir_.path() / "no such folder" / path.filename();
      break;
    case PathKind::kFolder:
      fs::remove(path);
      fs::create_directory(path);
      break;
    case PathKind::kEmptyText:
      path.clear();
      break;
    case PathKind::kDevFull:
      if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
      path = "/dev/full";
      break;
    case PathKind::kFifo:
#if defined(__unix__) || defined(__APPLE__)
      fs::remove(path);
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
#else
      GTEST_SKIP() << "needs POSIX named pipes";
#endif
      break;
    case PathKind::kNoPermission:
#if defined(__unix__) || defined(__APPLE__)
      if (!RunAsNobodyIfRoot()) GTEST_SKIP() << "the user nobody cannot reach " << dir_.path();
#else
      GTEST_SKIP() << "needs POSIX permissions";
#endif
      if (!fs::exists(path)) dir_.Write(path.filename().string(), "old contents\r\n");
      fs::permissions(path, fs::perms::none);
      break;
  }

  // Whichever step fails, neither new path changes.
  const Outcome outcome = RunExpectingOnlyWritten(
      test.error.empty() ? std::vector<Slot>{kNewDat, kNewDis} : std::vector<Slot>{});

  if (test.kind == PathKind::kNoPermission) fs::permissions(path, fs::perms::owner_all);
  std::string error = test.error;
  if (const auto at = error.find("{}"); at != std::string::npos) error.replace(at, 2, path.string());
  EXPECT_EQ(outcome.err, error);
  EXPECT_EQ(outcome.status, error.empty() ? 0 : 1);
  EXPECT_EQ(outcome.out, error.empty() ? kExpectedReport : "");
  if (error.empty()) {
    EXPECT_EQ(ScratchDirectory::Read(paths_[kNewDat]), kExpectedDat);
    EXPECT_EQ(ScratchDirectory::Read(paths_[kNewDis]), kExpectedDis);
  }
}

// The system's own words for a missing file, for a missing folder (on
// Windows, an empty path too) and for a folder where a file is wanted.
const std::string kNoFile = SystemErrorText(ENOENT) + "\n";
const std::string kNoPath = SystemErrorText(NoSuchFolderError()) + "\n";
const std::string kIsFolder = SystemErrorText(EISDIR) + "\n";

INSTANTIATE_TEST_SUITE_P(
    FivePaths, PathTest,
    testing::ValuesIn(std::vector<PathCase>{
        {"XmlMissing", kXml, PathKind::kMissing,
         std::string("Error 9: The XML export '{}' could not be read: ") + kNoFile},
        {"XmlFolder", kXml, PathKind::kFolder,
         std::string("Error 9: The XML export '{}' could not be read: ") + kIsFolder},
        {"XmlEmptyText", kXml, PathKind::kEmptyText,
         std::string("Error 9: The XML export '' could not be read: ") + kNoPath},
        {"XmlNoPermission", kXml, PathKind::kNoPermission,
         "Error 9: The XML export '{}' could not be read: Permission denied\n"},
        {"InDatMissing", kInDat, PathKind::kMissing,
         std::string("Error 75: Cannot open the existing .DAT file '{}': ") + kNoFile},
        {"InDatFolder", kInDat, PathKind::kFolder,
         std::string("Error 75: Cannot open the existing .DAT file '{}': ") + kIsFolder},
        {"InDatFifo", kInDat, PathKind::kFifo,
         "Error 75: Cannot open the existing .DAT file '{}': Not a regular file\n"},
        {"InDatEmptyText", kInDat, PathKind::kEmptyText,
         std::string("Error 75: Cannot open the existing .DAT file '': ") + kNoPath},
        {"InDatNoPermission", kInDat, PathKind::kNoPermission,
         "Error 75: Cannot open the existing .DAT file '{}': Permission denied\n"},
        {"NewDatMissing", kNewDat, PathKind::kMissing, ""},
        {"NewDatInMissingFolder", kNewDat, PathKind::kMissingFolder,
         std::string("Error 75: Cannot open the new .DAT file '{}': ") + kNoPath},
        {"NewDatFolder", kNewDat, PathKind::kFolder,
         std::string("Error 75: Cannot open the new .DAT file '{}': ") + kIsFolder},
        {"NewDatEmptyText", kNewDat, PathKind::kEmptyText,
         std::string("Error 75: Cannot open the new .DAT file '': ") + kNoFile},
        {"NewDatDevFull", kNewDat, PathKind::kDevFull,
         "Error 75: Cannot open the new .DAT file '/dev/full': Not a regular file\n"},
        {"NewDatFifo", kNewDat, PathKind::kFifo,
         "Error 75: Cannot open the new .DAT file '{}': Not a regular file\n"},
        {"NewDatNoPermission", kNewDat, PathKind::kNoPermission,
         "Error 75: Cannot open the new .DAT file '{}': Permission denied\n"},
        {"InDisMissing", kInDis, PathKind::kMissing,
         std::string("Error 75: Cannot open the existing .DIS file '{}': ") + kNoFile},
        {"InDisFolder", kInDis, PathKind::kFolder,
         std::string("Error 75: Cannot open the existing .DIS file '{}': ") + kIsFolder},
        {"InDisFifo", kInDis, PathKind::kFifo,
         "Error 75: Cannot open the existing .DIS file '{}': Not a regular file\n"},
        {"InDisEmptyText", kInDis, PathKind::kEmptyText,
         std::string("Error 75: Cannot open the existing .DIS file '': ") + kNoPath},
        {"InDisNoPermission", kInDis, PathKind::kNoPermission,
         "Error 75: Cannot open the existing .DIS file '{}': Permission denied\n"},
        {"NewDisMissing", kNewDis, PathKind::kMissing, ""},
        {"NewDisInMissingFolder", kNewDis, PathKind::kMissingFolder,
         std::string("Error 75: Cannot open the new .DIS file '{}': ") + kNoPath},
        {"NewDisFolder", kNewDis, PathKind::kFolder,
         std::string("Error 75: Cannot open the new .DIS file '{}': ") + kIsFolder},
        {"NewDisEmptyText", kNewDis, PathKind::kEmptyText,
         std::string("Error 75: Cannot open the new .DIS file '': ") + kNoFile},
        {"NewDisDevFull", kNewDis, PathKind::kDevFull,
         "Error 75: Cannot open the new .DIS file '/dev/full': Not a regular file\n"},
        {"NewDisFifo", kNewDis, PathKind::kFifo,
         "Error 75: Cannot open the new .DIS file '{}': Not a regular file\n"},
        {"NewDisNoPermission", kNewDis, PathKind::kNoPermission,
         "Error 75: Cannot open the new .DIS file '{}': Permission denied\n"},
    }),
    [](const testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

// --check only reads the new paths, so files the runner may read but not
// write get an answer; --dry-run checks what a run would, and refuses them.
TEST_F(HostileInputTest, CheckNeedsOnlyReadAccess) {
#if defined(__unix__) || defined(__APPLE__)
  ASSERT_EQ(Run().status, 0);
  if (!RunAsNobodyIfRoot()) GTEST_SKIP() << "the user nobody cannot reach " << dir_.path();
  for (const Slot slot : {kNewDat, kNewDis}) fs::permissions(paths_[slot], fs::perms::owner_read |
                                                                     fs::perms::group_read |
                                                                     fs::perms::others_read);
  struct Case {
    std::string option;
    std::string new_dis;  // what new.dis holds
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"--check", kExpectedDis, 0, ""},
      {"--check", kExpectedDis + "more\r\n", 3, ""},
      {"--dry-run", kExpectedDis, 1,
       "Error 75: Cannot open the new .DAT file '" + paths_[kNewDat].string() + "': Permission denied\n"},
  };
  for (const Case& c : cases) {
    fs::permissions(paths_[kNewDis], fs::perms::owner_write, fs::perm_options::add);
    dir_.Write("new.dis", c.new_dis);
    fs::permissions(paths_[kNewDis], fs::perms::owner_write, fs::perm_options::remove);
    options_ = {c.option};
    const Outcome outcome = RunExpectingOnlyWritten({});
    EXPECT_EQ(outcome.status, c.status) << c.option << outcome.err;
    EXPECT_EQ(outcome.err, c.err) << c.option;
  }
#else
  GTEST_SKIP() << "needs POSIX permissions";
#endif
}

// ----- A new path naming an input or the other new path.

enum class Spelling { kSameText, kDotSlash, kUpFromFolder, kSymlink, kLinkedFolder, kHardLink };
const char* const kSpellingNames[] = {"SameText", "DotSlash",      "UpFromFolder",
                                      "Symlink",  "LinkedFolder", "HardLink"};

struct ClashCase {
  Slot new_slot;
  Slot target;
  Spelling spelling;
  bool new_files_exist;  // left by an earlier run, so they too must survive
};

class ClashTest : public HostileInputTest, public testing::WithParamInterface<ClashCase> {
 protected:
  // Runs from inside the scratch directory, so "./x" means its file x.
  void SetUp() override {
    previous_directory_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(previous_directory_); }

  fs::path previous_directory_;
};

TEST_P(ClashTest, IsRefusedBeforeAnythingIsReadOrWritten) {
  const ClashCase& test = GetParam();
  if (test.new_files_exist) {
    dir_.Write("new.dat", "from an earlier run\r\n");
    dir_.Write("new.dis", "from an earlier run\r\n");
  }
  const fs::path target = paths_[test.target];
  const std::string name = target.filename().string();
  fs::path spelled;
  std::error_code link_error;
  switch (test.spelling) {
    case Spelling::kSameText:
      spelled = target;
      break;
    case Spelling::kDotSlash:
      spelled = "./" + name;
      break;
    case Spelling::kUpFromFolder:
      fs::create_directory(dir_.path() / "a");
      spelled = "a/../" + name;
      break;
    case Spelling::kSymlink:
      // A link to a new file that does not exist yet dangles until the run
      // creates it.
      spelled = dir_.path() / ("link to " + name);
      fs::create_symlink(target, spelled, link_error);
      break;
    case Spelling::kLinkedFolder:
      fs::create_directory_symlink(dir_.path(), dir_.path() / "folder link", link_error);
      spelled = dir_.path() / "folder link" / name;
      break;
    case Spelling::kHardLink:
      spelled = dir_.path() / ("hard link to " + name);
      fs::create_hard_link(target, spelled, link_error);
      break;
  }
  if (link_error) GTEST_SKIP() << "cannot make links here: " << link_error.message();
  paths_[test.new_slot] = spelled;

  const Outcome outcome = RunExpectingOnlyWritten({});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err.rfind("Error 1021: ", 0), 0u) << outcome.err;
  EXPECT_NE(outcome.err.find("'" + spelled.string() + "'"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("'" + target.string() + "'"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out, "");
}

std::string ClashName(const ClashCase& test) {
  return std::string(kSlotNames[test.new_slot]) + "As" + kSlotNames[test.target] + "By" +
         kSpellingNames[static_cast<int>(test.spelling)] +
         (test.new_files_exist ? "WithNewFilesPresent" : "");
}
void PrintTo(const ClashCase& test, std::ostream* out) { *out << ClashName(test); }

std::vector<ClashCase> AllClashes() {
  std::vector<ClashCase> cases;
  for (Slot new_slot : {kNewDat, kNewDis}) {
    const Slot other_new = new_slot == kNewDat ? kNewDis : kNewDat;
    for (Slot target : {kXml, kInDat, kInDis, other_new}) {
      for (Spelling spelling : {Spelling::kSameText, Spelling::kDotSlash, Spelling::kUpFromFolder,
                                Spelling::kSymlink, Spelling::kLinkedFolder, Spelling::kHardLink}) {
        for (bool new_files_exist : {false, true}) {
          const bool target_exists = target != other_new || new_files_exist;
          if (spelling == Spelling::kHardLink && !target_exists) continue;  // nothing to link
          if (target != other_new && new_files_exist) continue;  // adds nothing
          cases.push_back({new_slot, target, spelling, new_files_exist});
        }
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(
    NewPaths, ClashTest, testing::ValuesIn(AllClashes()),
    [](const testing::TestParamInfo<ClashCase>& info) { return ClashName(info.param); });

// ----- Exports that are broken or try to reach outside themselves.

// The content of a local file that exports below refer to as an external
// entity or DTD; it must never reach an output file, the report or a message.
const std::string kSecret = "SECRET-MARKER-5b1e";

struct ExportCase {
  const char* name;
  // "{secret}" stands for the folder of the files holding kSecret.
  std::string bytes;
  // Exact standard error, "{}" standing for the export's path; empty when
  // the run must succeed as on the plain export.
  std::string error;
};

void PrintTo(const ExportCase& test, std::ostream* out) { *out << test.name; }

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// `ascii` as UTF-16 with a byte-order mark.
std::string Utf16(const std::string& ascii, bool big_endian) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) bytes += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
  return bytes;
}

class ExportTest : public HostileInputTest, public testing::WithParamInterface<ExportCase> {};

// Stands in a case's bytes for one element of a million attributes, each of
// another name: megabytes, built only when the case runs.
const std::string kMillionAttributeNames = "{a million attribute names}";

void ExpandMillionAttributeNames(std::string& bytes) {
  const std::size_t at = bytes.find(kMillionAttributeNames);
  if (at == std::string::npos) return;
  std::string element = "<a";
  for (int k = 0; k < 1000000; ++k) element += " n" + std::to_string(k) + "=\"\"";
  element += "/>";
  bytes.replace(at, kMillionAttributeNames.size(), element);
}

TEST_P(ExportTest, StopsWithAClearErrorOrRunsAsUsual) {
  const ExportCase& test = GetParam();
  // If read, these would add a control point, or a downstream link where the
  // export gives none.
  dir_.Write("secret.xml", "<ControlPoint ControlPointID=\"" + kSecret + "\"/>");
  dir_.Write("secret.dtd", "<!ATTLIST ControlPoint NextDownCP CDATA \"" + kSecret + "\">");
  std::string bytes = ReplaceAll(test.bytes, "{secret}", dir_.path().generic_string());
  std::string error = test.error;
  ExpandMillionAttributeNames(bytes);
  paths_[kXml] = dir_.Write("export.xml", bytes);

  const bool succeeds = error.empty();
  const Outcome outcome = RunExpectingOnlyWritten(succeeds ? std::vector<Slot>{kNewDat, kNewDis}
                                                           : std::vector<Slot>{});

  EXPECT_EQ(outcome.err, ReplaceAll(error, "{}", paths_[kXml].string()));
  EXPECT_EQ(outcome.status, succeeds ? 0 : 1);
  if (succeeds) {
    EXPECT_EQ(outcome.out, kExpectedReport);
    EXPECT_EQ(ScratchDirectory::Read(paths_[kNewDat]), kExpectedDat);
    EXPECT_EQ(ScratchDirectory::Read(paths_[kNewDis]), kExpectedDis);
  }
  for (const std::string& text : {outcome.out, outcome.err, ScratchDirectory::Read(paths_[kNewDat]),
                                  ScratchDirectory::Read(paths_[kNewDis])}) {
    EXPECT_EQ(text.find(kSecret), std::string::npos) << text;
  }
}

const std::string kNotWellFormed = "Error 9: The XML export '{}' is not well-formed ";
// The plain export whose second control point leaves its outlet link out.
const std::string kWithoutOutletLink = ReplaceAll(kControlPoints, " NextDownCP=\"-1\"", "");

const std::string kStandalone = "<?xml version=\"1.0\" standalone=\"yes\"?>\n";

// The error for an export that refers to an external DTD or parameter entity
// at `line` and `column` without declaring standalone="yes".
std::string NotStandalone(int line, int column) {
  return "Error 9: The XML export '{}' is not standalone (line " + std::to_string(line) +
         ", column " + std::to_string(column) +
         "): it refers to an external DTD or a parameter entity, which Quorvane never reads, so "
         "entities declared there would silently be missing from values; to use the file, remove "
         "the SYSTEM or PUBLIC identifier from its DOCTYPE and every %name; reference, or declare "
         "standalone=\"yes\" in its XML declaration\n";
}

std::string Binary() {
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 131 + 7) % 256);
  return bytes;
}

// `body` inside `levels` more elements.
std::string Nested(std::size_t levels, const std::string& body) {
  std::string text;
  for (std::size_t k = 0; k < levels; ++k) text += "<a>";
  text += body;
  for (std::size_t k = 0; k < levels; ++k) text += "</a>";
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Contents, ExportTest,
    testing::ValuesIn(std::vector<ExportCase>{
        {"Empty", "", kNotWellFormed + "(line 1, column 1: no element found)\n"},
        {"Truncated", kExport.substr(0, 150),
         kNotWellFormed + "(line 3, column 3: unclosed token)\n"},
        {"Binary", Binary(), kNotWellFormed + "(line 1, column 1: not well-formed (invalid token))\n"},
        {"Utf16LittleEndian", Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n" + kControlPoints, false), ""},
        {"Utf16BigEndian", Utf16(kControlPoints, true), ""},
        {"UndeclaredEntity",
         "<Export><ControlPoint ControlPointID=\"1\"/>&nowhere;</Export>",
         kNotWellFormed + "(line 1, column 43: undefined entity)\n"},
        {"ExternalEntityInContent",
         "<!DOCTYPE Export [<!ENTITY secret SYSTEM \"{secret}/secret.xml\">]>\n" +
             ReplaceAll(kControlPoints, "</Export>", "&secret;</Export>"),
         ""},
        {"ExternalEntityInAttribute",
         "<!DOCTYPE Export [<!ENTITY secret SYSTEM \"{secret}/secret.xml\">]>\n" +
             ReplaceAll(kControlPoints, "\"-1\"", "\"&secret;\""),
         kNotWellFormed + "(line 4, column 48: reference to external entity in attribute)\n"},
        // Without standalone="yes" the unread declarations could have held
        // an entity that would silently be left out of a value.
        {"ExternalDtd", "<!DOCTYPE Export SYSTEM \"{secret}/secret.dtd\">\n" + kWithoutOutletLink,
         NotStandalone(1, 25)},
        {"ExternalDtdStandalone",
         kStandalone + "<!DOCTYPE Export SYSTEM \"{secret}/secret.dtd\">\n" + kWithoutOutletLink, ""},
        {"ExternalParameterEntity",
         "<!DOCTYPE Export [<!ENTITY % secret SYSTEM \"{secret}/secret.dtd\">\n %secret;]>\n" +
             kWithoutOutletLink,
         NotStandalone(2, 2)},
        // Elements open at once: up to the limit the export loads; one more
        // is refused at once, before the parser's memory for them grows.
        {"NestedToTheLimit", Nested(9998, kControlPoints), ""},
        {"NestedBeyondTheLimit", Nested(9999, kControlPoints),
         "Error 9: The XML export '{}' is nested too deeply (line 2, column 3): elements are "
         "nested more than 10000 levels deep, the nesting depth limit\n"},
        // The parser checks each attribute against the others: refused
        // before it starts on them.
        {"AMillionAttributeNames",
         ReplaceAll(kControlPoints, "</Export>", kMillionAttributeNames + "</Export>"),
         "Error 9: The XML export '{}' has elements with too many attributes: the parser, which "
         "checks each attribute of an element against the others, would make more than "
         "1073741824 comparisons plus 32 for each byte of the file, the attribute limit (real "
         "exports need a small part of that)\n"},
        {"ExternalParameterEntityStandalone",
         kStandalone + "<!DOCTYPE Export [<!ENTITY % secret SYSTEM \"{secret}/secret.dtd\"> %secret;]>\n" +
             kWithoutOutletLink,
         ""},
    }),
    [](const testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

// Run as the batch command in a process of its own with little memory: in an
// attribute the bomb would need gigabytes, in content hours.
TEST_F(HostileInputTest, BillionLaughsFailsFastInSmallMemory) {
  if (!kChildProcessesSupported) GTEST_SKIP() << "needs child processes";
  ChildLimits limits;
  limits.seconds = 60;  // a hang guard, far above the time the run takes
  if (kAddressSpaceCapUsable) limits.address_space = 64ULL << 20;
  for (const std::string body : {"<Export><ControlPoint ControlPointID=\"&lol10;\"/></Export>",
                                 "<Export><ControlPoint ControlPointID=\"1\"/>&lol10;</Export>"}) {
    paths_[kXml] = dir_.Write("export.xml", BillionLaughsDeclarations() + body);
    const std::map<fs::path, std::string> before = Snapshot(dir_.path());
    std::vector<std::string> arguments = options_;
    arguments.push_back("--");
    for (const fs::path& path : paths_) arguments.push_back(path.string());

    const ChildOutcome run = RunChild(QUORVANE_CLI_PATH, arguments, limits);

    EXPECT_EQ(run.Describe(), "exit 1") << body << "\n" << run.err;
    EXPECT_EQ(run.err.rfind("Error 9: The XML export '" + paths_[kXml].string() +
                                "' is not well-formed (line 14, column ",
                            0),
              0u)
        << run.err;
    EXPECT_NE(run.err.find("amplification"), std::string::npos) << run.err;
    EXPECT_EQ(Snapshot(dir_.path()), before);
  }
}

// A value of more memory than the run may have but within the parser's
// limit: memory running out is error 7, never taken for that limit.
TEST_F(HostileInputTest, MemoryRunningOutWhileParsingIsOutOfMemory) {
  if (!kChildProcessesSupported || !kAddressSpaceCapUsable) {
    GTEST_SKIP() << "needs child processes with an address-space cap";
  }
  paths_[kXml] = dir_.Write("export.xml", "<Export><ControlPoint ControlPointID=\"1\" Note=\"" +
                                              std::string(96 << 20, 'v') + "\"/></Export>");
  const std::map<fs::path, std::string> before = Snapshot(dir_.path());
  ChildLimits limits;
  limits.seconds = 60;
  limits.address_space = 160ULL << 20;
  std::vector<std::string> arguments = {"--"};
  for (const fs::path& path : paths_) arguments.push_back(path.string());

  const ChildOutcome run = RunChild(QUORVANE_CLI_PATH, arguments, limits);

  EXPECT_EQ(run.Describe(), "exit 1");
  EXPECT_EQ(run.err, "Error 7: Out of memory\n");
  EXPECT_EQ(Snapshot(dir_.path()), before);
}

// A line longer than any record, with no line end, as in a sparse file of
// zeros: copied to the new file, but held only once on the way. Run with an
// address space of five times the line, where holding it three times (as
// the reading once did) runs out of memory.
TEST_F(HostileInputTest, HugeLineIsCopiedInLittleMoreMemoryThanItsSize) {
  if (!kChildProcessesSupported || !kAddressSpaceCapUsable) {
    GTEST_SKIP() << "needs child processes with an address-space cap";
  }
  constexpr std::size_t kLineSize = 64 << 20;
  const std::string line(kLineSize, '\0');
  paths_[kInDat] = dir_.Write("in.dat", kDat + line);
  ChildLimits limits;
  limits.seconds = 60;
  limits.address_space = 5 * kLineSize;
  std::vector<std::string> arguments = {"--"};
  for (const fs::path& path : paths_) arguments.push_back(path.string());

  const ChildOutcome run = RunChild(QUORVANE_CLI_PATH, arguments, limits);

  ASSERT_EQ(run.Describe(), "exit 0") << run.err;
  EXPECT_TRUE(ScratchDirectory::Read(paths_[kNewDat]) == kExpectedDat + line + "\r\n");
}

// ----- Records and lines out of the ordinary.

// In the texts of a case "<10 MB of x>" stands for that many x, and so on
// for y, so that the cases cost nothing until they run.
std::string ExpandLongLines(std::string text) {
  for (const char letter : {'x', 'y'}) {
    text = ReplaceAll(text, std::string("<10 MB of ") + letter + ">", std::string(10 << 20, letter));
  }
  return text;
}

struct RecordCase {
  const char* name;
  std::string control_point;  // the attributes of the export's one ControlPoint
  std::string dat;
  std::string dis;
  std::string expected_dat;
  std::string expected_dis;
  std::string expected_report;
  std::string expected_error = "";  // then nothing is written
};

void PrintTo(const RecordCase& test, std::ostream* out) { *out << test.name; }

class RecordTest : public HostileInputTest, public testing::WithParamInterface<RecordCase> {};

TEST_P(RecordTest, RunsAsDocumented) {
  const RecordCase& test = GetParam();
  paths_[kXml] = dir_.Write("export.xml", "<Export><ControlPoint " + test.control_point + "/></Export>");
  paths_[kInDat] = dir_.Write("in.dat", ExpandLongLines(test.dat));
  paths_[kInDis] = dir_.Write("in.dis", ExpandLongLines(test.dis));

  if (!test.expected_error.empty()) {
    const Outcome outcome = RunExpectingOnlyWritten({});
    EXPECT_EQ(outcome.err, test.expected_error);
    EXPECT_EQ(outcome.status, 1);
    return;
  }
  const Outcome outcome = RunExpectingOnlyWritten({kNewDat, kNewDis});

  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  // Compared whole but printed only when short: some are megabytes long.
  const auto expect_bytes = [](const std::string& actual, const std::string& expected) {
    EXPECT_TRUE(actual == expected) << (actual.size() + expected.size() < 4000
                                            ? testing::PrintToString(actual) + "\n" +
                                                  testing::PrintToString(expected)
                                            : std::to_string(actual.size()) + " bytes, expected " +
                                                  std::to_string(expected.size()));
  };
  expect_bytes(ScratchDirectory::Read(paths_[kNewDat]), ExpandLongLines(test.expected_dat));
  expect_bytes(ScratchDirectory::Read(paths_[kNewDis]), ExpandLongLines(test.expected_dis));
  expect_bytes(outcome.out, test.expected_report);
}

const std::string kOnePoint = R"(ControlPointID="1" NextDownCP="-1" DrainageArea="1")";
const std::string kCp1 = "CP     1     OUT";
const std::string kWp1 = "WP     1     1.0" + std::string(24, ' ');
const std::string kBlankFields = std::string(48, ' ');  // fields 6 to 11 of a short record
const std::string kUnchanged =
    "No CP IDs were added to DAT file:\r\nNo CP IDs were removed from DAT file:\r\n"
    "No CP IDs were added to DIS file:\r\nNo CP IDs were removed from DIS file:";

std::vector<RecordCase> RecordCases() {
  const std::string ten_mb_x = "<10 MB of x>";
  const std::string ten_mb_y = "<10 MB of y>";
  const std::string nul_id("\0\0\0\0\0" "1", 6);
  return {
      // Beyond 1e308 a value is text and passes unchanged; a tiny one is 0.
      // Text that does not fit its columns stops the run.
      {"HugeExponents",
       R"(ControlPointID="1" NextDownCP="1e999999999" DrainageArea="1e999999999")"
       R"( CurveNumber="-1e-999999999" MeanPrecip="1e308" Multiplier="9.99e-999999999")",
       "CP     1     OUT1e999999 1e-9999\r\n", "WP     1\r\n", "", "", "",
       "Error 1013: The downstream control point '1e999999999' of the CP record of control point "
       "     1 is 11 characters wide, wider than its 8 columns\n"},
      // A huge value is shown once, cut, with its length.
      {"MegabyteIdentifier", "ControlPointID=\"" + std::string(1 << 20, 'x') + "\"",
       "CP     1\r\n", "WP     1\r\n", "", "", "",
       "Error 1013: The identifier '" + std::string(40, 'x') +
           "...' of a CP record is 1048576 characters wide, wider than its 6 columns\n"},
      // Long numbers that round to short ones.
      {"TenThousandDigits",
       "ControlPointID=\"" + std::string(9999, '0') + "1\" DrainageArea=\"0." +
           std::string(9999, '9') + "\" CurveNumber=\"0." + std::string(9998, '0') +
           "5\" MeanPrecip=\"1" + std::string(9999, '0') + "e-9999\" Multiplier=\"1\"",
       "T1\r\nCP     1\r\n", "WP     1\r\n", "T1\r\n" + kCp1 + std::string(64, ' ') + "\r\n",
       "WP     1     1.0      .0     1.0    1.00\r\n", kUnchanged},
      // Only the first 80 columns of a record count; other lines pass whole.
      {"TenMegabyteLines", kOnePoint, "T1 " + ten_mb_x + "\r\n" + kCp1 + ten_mb_y + "\r\n",
       "WP     1" + ten_mb_x + "\r\n" + ten_mb_y + "\r\n",
       "T1 " + ten_mb_x + "\r\n" + kCp1 + std::string(64, 'y') + "\r\n",
       kWp1 + "\r\n" + ten_mb_y + "\r\n", kUnchanged},
      {"NulAndHighBytes", kOnePoint,
       std::string("T1 \0\x80\xFF\r\n", 8) + kCp1 + std::string(8, '\0') + "\x80\x81\xFE\xFF\xE9\xE9\xE9\xE9\r\n",
       "WP" + nul_id + "\r\nWP \xE9\xFF  1\r\n",
       std::string("T1 \0\x80\xFF\r\n", 8) + kCp1 + std::string(8, '\0') + "\x80\x81\xFE\xFF\xE9\xE9\xE9\xE9" +
           kBlankFields + "\r\n",
       kWp1 + "\r\n",
       "No CP IDs were added to DAT file:\r\nNo CP IDs were removed from DAT file:\r\n"
       "The following CP IDs were added to DIS file:\r\n     1\r\n"
       "The following CP IDs were removed from DIS file:\r\n" + nul_id + "\r\n \xE9\xFF  1\r\n"},
      // A lone CR ends no line, so this file is one line and has no record.
      {"CarriageReturnsOnly", kOnePoint, kCp1 + "\r\n", "WP     1\rT1 title\rED\r",
       kCp1 + std::string(64, ' ') + "\r\n", kWp1 + "\r\n", kUnchanged},
      {"MixedLineEndsAndNoFinalOne", kOnePoint, "T1\r\n" + kCp1 + "\nX \r\r\nCP     2     OUT",
       "WP     1\nED", "T1\r\n" + kCp1 + std::string(64, ' ') + "\r\nX \r\r\n", kWp1 + "\r\nED\r\n",
       "No CP IDs were added to DAT file:\r\nThe following CP IDs were removed from DAT file:\r\n"
       "     2\r\n\r\nNo CP IDs were added to DIS file:\r\nNo CP IDs were removed from DIS file:"},
  };
}

INSTANTIATE_TEST_SUITE_P(
    Contents, RecordTest, testing::ValuesIn(RecordCases()),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvane
