/*
 * Runs the command with its options (previews, quiet mode, in-place writing with backups, the JSON
 * report) and often compares the folder before and after to prove what was written. JSON output
 * goes through a small strict parser, and both report forms are turned into the same map of lists
 * so that they can be compared. Three tests do without the fixture: one drives ChooseBackup
 * directly, one the JSON string escaping, and one holds the help text against the manual page.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/backup_control.h"
#include "cli/cli_app.h"
#include "cli/json_writer.h"
#include "io/native_path.h"
#include "testing/captured_stream.h"
#include "testing/generation_fixture.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// A strict reader of the JSON this command writes: any syntax error, or
// anything after the value but a line end, makes it fail the test.
struct Json {
  // Null is the default kind, so a value that was not filled in reads as null.
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  bool boolean = false;
  long long number = 0;
  std::string text;
  std::vector<Json> items;
  std::map<std::string, Json> members;

  // A missing key gives one shared null value in place of an error, so lookups can be chained:
  // `json["dat"]["would_change"]` is false, 0 or empty when either key is absent. An absent key
  // and a null one look the same through this operator.
  const Json& operator[](const std::string& key) const {
    static const Json missing;
    const auto found = members.find(key);
    return found == members.end() ? missing : found->second;
  }
};

// A recursive-descent parser over one text. There is no backtracking: once Value or String returns
// false the whole parse fails, so a half-filled result does not matter. No method skips white
// space, so only compact JSON passes. The text is a view and must outlive the reader, and at_ is
// not reset, so a reader serves for one Document call.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  std::optional<Json> Document() {
    Json value;
    if (!Value(value)) return std::nullopt;
    // What is left must be exactly one LF: a missing line end, a CR or a second value all fail.
    if (text_.substr(at_) != "\n") return std::nullopt;
    return value;
  }

 private:
  bool Eat(char c) {
    if (at_ < text_.size() && text_[at_] == c) return ++at_, true;
    return false;
  }
  bool Word(std::string_view word) {
    // Near the end of the text substr returns a shorter piece, so a cut-off word compares unequal
    // and at_ stays where it is.
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  bool String(std::string& out) {
    if (!Eat('"')) return false;
    while (at_ < text_.size() && text_[at_] != '"') {
      // Unsigned, so that UTF-8 bytes from 80 up are not negative and do not fall under the
      // control-character check.
      const auto c = static_cast<unsigned char>(text_[at_++]);
      if (c < 0x20) return false;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char escape = text_[at_++];
      // The two strings run in parallel: the place of the escape letter in the first gives the
      // character in the second, so `n` at index 5 gives LF.
      const std::string_view simple = "\"\\/bfnrt";
      const std::string_view meant = "\"\\/\b\f\n\r\t";
      if (const auto i = simple.find(escape); i != std::string_view::npos) {
        out += meant[i];
      } else if (escape == 'u' && at_ + 4 <= text_.size()) {
        const unsigned code = std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16);
        at_ += 4;
        // Writes the code as UTF-8. FFFD takes the last branch: shifted right by 12 it is F,
        // giving EF; the middle six bits are 3F, giving BF; the low six are 3D, giving BD.
        if (code < 0x80) {
          out += static_cast<char>(code);
        } else if (code < 0x800) {
          out += static_cast<char>(0xC0 | (code >> 6));
          out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
          out += static_cast<char>(0xE0 | (code >> 12));
          out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (code & 0x3F));
        }
      } else {
        return false;
      }
    }
    // The loop also stops at the end of the text, where Eat finds no quote and an unclosed string
    // fails.
    return Eat('"');
  }
  // The first character or word chooses the kind. The value passed in has to be a new one: String
  // appends to its text, and the null branch sets nothing and relies on the default kind.
  bool Value(Json& value) {
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '"') return value.kind = Json::kString, String(value.text);
    if (Word("true")) return value.kind = Json::kBool, value.boolean = true, true;
    if (Word("false")) return value.kind = Json::kBool, true;
    if (Word("null")) return true;
    // Only plain digits count as a number. A minus sign matches no branch, and in `1.5` the point
    // is left over and makes the caller fail.
    if (c >= '0' && c <= '9') {
      value.kind = Json::kNumber;
      const std::size_t start = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      // `0` alone passes and `07` does not, as JSON forbids leading zeros.
      if (text_[start] == '0' && at_ - start > 1) return false;
      value.number = std::stoll(std::string(text_.substr(start, at_ - start)));
      return true;
    }
    if (Eat('[')) {
      value.kind = Json::kArray;
      if (Eat(']')) return true;
      // A comma must be followed by another value, so `[1,]` fails when Value meets the bracket.
      // The reference to the last item stays good during the recursion, which grows only the lists
      // inside that item.
      do {
        value.items.emplace_back();
        if (!Value(value.items.back())) return false;
      } while (Eat(','));
      return Eat(']');
    }
    if (Eat('{')) {
      value.kind = Json::kObject;
      if (Eat('}')) return true;
      do {
        std::string key;
        // The tests run in order: a string key, a colon, then that the key is new. A repeated key
        // is refused, since the map has room for only one of its values.
        if (!String(key) || !Eat(':') || value.members.count(key) != 0) return false;
        if (!Value(value.members[key])) return false;
      } while (Eat(','));
      return Eat('}');
    }
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

Json ParseJson(const std::string& text) {
  std::optional<Json> json = JsonReader(text).Document();
  // EXPECT records the failure and goes on, since a function that returns a value cannot use
  // ASSERT. The null value returned then makes later lookups give empty results, not a crash.
  EXPECT_TRUE(json.has_value()) << "not one JSON object: " << text.substr(0, 400);
  return json.value_or(Json());
}

// The identifiers under each heading of a text report, trimmed.
std::map<std::string, std::vector<std::string>> ReportLists(const std::string& report) {
  std::map<std::string, std::vector<std::string>> lists;
  std::string heading;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    // With CR dropped here, both line-end forms of the report give the same lists.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("The following") || line.starts_with("No CP")) {
      // `The following CP IDs were added to DAT file:` becomes `dat added`. JsonLists builds its
      // keys in the same form, so the two maps can be compared directly.
      heading = (line.find("DAT") != std::string::npos ? "dat " : "dis ") +
                std::string(line.find("added") != std::string::npos ? "added" : "removed");
      // The bare lookup creates the list, so a `No CP IDs` heading still gets an entry, an empty
      // one, just as JsonLists makes one for an empty array.
      lists[heading];
    } else if (!line.empty()) {
      lists[heading].push_back(line.substr(line.find_first_not_of(' ')));
    }
  }
  return lists;
}

std::map<std::string, std::vector<std::string>> JsonLists(const Json& json) {
  std::map<std::string, std::vector<std::string>> lists;
  for (const std::string file : {"dat", "dis"}) {
    for (const std::string list : {"added", "removed"}) {
      std::vector<std::string>& ids = lists[file + " " + list];
      for (const Json& id : json[file][list].items) ids.push_back(id.text);
      // The count is a member of its own in the JSON and has to agree with the length of the list.
      EXPECT_EQ(json[file][list + "_count"].number, static_cast<long long>(ids.size()));
    }
  }
  return lists;
}

class CliOptionsTest : public testing::Test {
 protected:
  struct Result {
    int status;
    std::string out;
    std::string err;
  };

  // Each call has fresh streams, so a Result holds the output of one run and nothing else.
  static Result Run(const std::vector<std::string>& arguments) {
    CapturedStream out;
    CapturedStream err;
    const int status = RunCli(arguments, out.get(), err.get());
    return {status, out.Contents(), err.Contents()};
  }

  std::string In(const std::string& name) const { return (dir_.path() / name).string(); }

  // The inputs of a small run: the .DAT file gains 2 and loses 1.
  void WriteInputs(const std::string& dis = "WP     1\r\nWP     3\r\n") {
    // The export has 1 and 2. The default .DIS file has 1 and 3, as the .DAT file does, so it too
    // gains 2 and loses 3. The T1 and ED records are there to be carried over unchanged.
    dir_.Write("e.xml", ExportXml({R"(ControlPointID="1")", R"(ControlPointID="2")"}));
    dir_.Write("in.dat", "T1 header\r\nCP     1\r\nCP     3\r\nED\r\n");
    dir_.Write("in.dis", dis);
  }
  std::vector<std::string> FivePaths() const {
    return {In("e.xml"), In("in.dat"), In("new.dat"), In("in.dis"), In("new.dis")};
  }
  static std::vector<std::string> With(std::vector<std::string> options, const std::vector<std::string>& paths) {
    options.insert(options.end(), paths.begin(), paths.end());
    return options;
  }

  ScratchDirectory dir_;
};

// --dry-run and --check run every step and write nothing: the folder is as
// it was, and the report is the real run's. --check tells whether the new
// paths already hold what a run would write.
TEST_F(CliOptionsTest, PreviewTable) {
  WriteInputs();
  // What a real run writes, kept aside to set each case's new paths.
  const Result real = Run(With({"--utf8"}, FivePaths()));
  ASSERT_EQ(real.status, 0) << real.err;
  const std::string new_dat = ScratchDirectory::Read(In("new.dat"));
  const std::string new_dis = ScratchDirectory::Read(In("new.dis"));
  struct Case {
    std::string name;
    std::string dat;  // what new.dat holds before, "<missing>" for none
    std::string dis;
    int check_status;
    std::string check_lines;
  };
  // The last two cases differ from the current files by one byte at the end, which a comparison
  // stopping at the shorter length would miss. With the longer .DIS file the .DAT line still says
  // `would not change`, yet the status is 3: a change in either file is enough.
  const Case cases[] = {
      {"both missing", "<missing>", "<missing>", 3, "would change.\n", },
      {"both current", new_dat, new_dis, 0, "would not change.\n"},
      {"a longer .DIS file", new_dat, new_dis + "X", 3, "would not change.\n"},
      {"a shorter .DAT file", new_dat.substr(0, new_dat.size() - 1), new_dis, 3, "would change.\n"},
  };
  for (const Case& c : cases) {
    // Both are removed first, because the case before may have left them and `<missing>` writes
    // nothing.
    for (const std::string path : {"new.dat", "new.dis"}) fs::remove(In(path));
    if (c.dat != "<missing>") dir_.Write("new.dat", c.dat);
    if (c.dis != "<missing>") dir_.Write("new.dis", c.dis);
    const auto before = FolderContents(dir_.path());
    const Result dry = Run(With({"--utf8", "--dry-run"}, FivePaths()));
    EXPECT_EQ(dry.status, 0) << c.name;
    EXPECT_EQ(dry.out, real.out) << c.name;
    const Result check = Run(With({"--utf8", "--check"}, FivePaths()));
    EXPECT_EQ(check.status, c.check_status) << c.name << check.err;
    // --check prints the whole report and then its lines on the new files, so only the beginning
    // can equal the real run's output.
    EXPECT_TRUE(check.out.starts_with(real.out)) << c.name;
    const std::string dat_line = "The new .DAT file '" + In("new.dat") + "' ";
    const std::size_t at = check.out.find(dat_line);
    ASSERT_NE(at, std::string::npos) << c.name << check.out;
    EXPECT_EQ(check.out.substr(at + dat_line.size(), c.check_lines.size()), c.check_lines) << c.name;
    const Result json = Run(With({"--check", "--report=json"}, FivePaths()));
    EXPECT_EQ(json.status, c.check_status) << c.name;
    const Json parsed = ParseJson(json.out);
    EXPECT_EQ(parsed["dat"]["would_change"].boolean, c.check_lines == "would change.\n") << c.name;
    // The table has no column for the .DIS file alone. What must hold is that status 3 and at
    // least one true flag come together.
    EXPECT_EQ(parsed["dis"]["would_change"].boolean || parsed["dat"]["would_change"].boolean,
              c.check_status == 3)
        << c.name;
    EXPECT_EQ(FolderContents(dir_.path()), before) << c.name;
  }
}

// Errors come as from a real run, in the same order, and still nothing is
// written: one in the .DIS step, and a new path that is a folder.
TEST_F(CliOptionsTest, PreviewErrorsAreTheRealRunsAndWriteNothing) {
  struct Case {
    std::string dis;
    bool new_dat_is_folder;
  };
  for (const Case& c : {Case{"WP     1\r\nWP     1\r\n", false}, Case{"WP     1\r\n", true}}) {
    dir_.Write("in.dis", "");
    WriteInputs(c.dis);
    fs::remove_all(In("new.dat"));
    if (c.new_dat_is_folder) fs::create_directory(In("new.dat"));
    const auto before = FolderContents(dir_.path());
    // The real run comes after the snapshot, so the last check of the loop covers it along with
    // both previews.
    const Result real = Run(FivePaths());
    EXPECT_EQ(real.status, 1);
    for (const std::string mode : {"--dry-run", "--check"}) {
      const Result preview = Run(With({mode}, FivePaths()));
      EXPECT_EQ(preview.status, 1) << mode;
      EXPECT_EQ(preview.err, real.err) << mode;
      EXPECT_EQ(preview.out, "") << mode;
    }
    EXPECT_EQ(FolderContents(dir_.path()), before);
  }
}

// --diff shows each new file against what its path holds, writes nothing,
// and exits as --check does; its lines end as the report's.
TEST_F(CliOptionsTest, DiffTable) {
  WriteInputs();
  ASSERT_EQ(Run(FivePaths()).status, 0);
  const std::string new_dat = ScratchDirectory::Read(In("new.dat"));
  const std::string new_dis = ScratchDirectory::Read(In("new.dis"));
  // The new .DAT file's lines: the header, CP 1 padded to 80 columns, CP 2, ED.
  std::vector<std::string> lines;
  // Adding 2 steps over the CR LF. The new file ends in one, so the loop finishes exactly at its
  // size.
  for (std::size_t at = 0; at < new_dat.size();) {
    const std::size_t end = new_dat.find("\r\n", at);
    lines.push_back(new_dat.substr(at, end - at));
    at = end + 2;
  }
  // The cases below index four lines, so a different count must stop the test here.
  ASSERT_EQ(lines.size(), 4u);
  const std::string headers = "--- " + In("new.dat") + "\n+++ " + In("new.dat") + " (new)\n";
  CliEnvironment lf;
  lf.lf_line_ends = true;
  struct Case {
    std::string name;
    std::string dat;  // what new.dat holds, "<missing>" for nothing
    CliEnvironment environment;
    int status;
    std::string out;
  };
  // Only new.dat changes from case to case. new.dis stays current, so it adds nothing to the
  // output and the status follows the .DAT file. The hunk counts take in context lines: in the
  // last case the path holds three lines, all of them context, and the added ED makes four, hence
  // `-1,3 +1,4`.
  const Case cases[] = {
      {"current", new_dat, lf, 0, ""},
      {"from the run before", CrLfLines({lines[0], lines[1], "CP     3", lines[3]}), lf, 3,
       headers + "@@ -1,4 +1,4 @@\n " + lines[0] + "\n " + lines[1] + "\n-CP     3\n+" + lines[2] + "\n " +
           lines[3] + "\n"},
      {"missing", "<missing>", lf, 3,
       headers + "@@ -0,0 +1,4 @@\n+" + lines[0] + "\n+" + lines[1] + "\n+" + lines[2] + "\n+" + lines[3] + "\n"},
      {"no line end at the end", new_dat.substr(0, new_dat.size() - 2), lf, 3,
       headers + "@@ -1,4 +1,4 @@\n " + lines[0] + "\n " + lines[1] + "\n " + lines[2] +
           "\n-ED\n\\ No newline at end of file\n+ED\n"},
      {"Windows' line ends", CrLfLines({lines[0], lines[1], lines[2]}), {}, 3,
       "--- " + In("new.dat") + "\r\n+++ " + In("new.dat") + " (new)\r\n@@ -1,3 +1,4 @@\r\n " + lines[0] +
           "\r\n " + lines[1] + "\r\n " + lines[2] + "\r\n+ED\r\n"},
  };
  for (const Case& c : cases) {
    fs::remove(In("new.dat"));
    if (c.dat != "<missing>") dir_.Write("new.dat", c.dat);
    const auto before = FolderContents(dir_.path());
    CapturedStream out;
    CapturedStream err;
    // RunCli is called directly because Run has no way to pass an environment.
    EXPECT_EQ(RunCli(With({"--diff"}, FivePaths()), out.get(), err.get(), c.environment), c.status) << c.name;
    EXPECT_EQ(out.Contents(), c.out) << c.name;
    EXPECT_EQ(err.Contents(), "") << c.name;
    EXPECT_EQ(FolderContents(dir_.path()), before) << c.name;
    EXPECT_EQ(ScratchDirectory::Read(In("new.dis")), new_dis);
  }
  const Result json = Run(With({"--diff", "--report=json"}, FivePaths()));
  EXPECT_EQ(json.status, 2);
  EXPECT_TRUE(json.err.starts_with("quorvane-cli: --diff and --report=json cannot be combined\n")) << json.err;
}

// -q leaves standard output empty whatever the run's outcome; errors still
// reach standard error and the status tells the outcome.
TEST_F(CliOptionsTest, QuietTable) {
  WriteInputs();
  struct Case {
    std::vector<std::string> options;
    std::string dis;  // the existing .DIS file
    int status;
    std::string err_starts;
  };
  const std::string duplicate = "WP     1\r\nWP     1\r\n";
  // The cases run in order on one folder. The two previews find no new files and write none, so
  // both give 3; the third case writes them; the fourth finds them current and gives 0. The last
  // also shows that -q holds back the JSON error object that --report=json otherwise puts on
  // standard output.
  const Case cases[] = {
      {{"-q", "--check"}, "WP     1\r\n", 3, ""},
      {{"-q", "--diff"}, "WP     1\r\n", 3, ""},
      {{"--quiet", "--report=json"}, "WP     1\r\n", 0, ""},
      {{"-q", "--check"}, "WP     1\r\n", 0, ""},  // after the run before wrote them
      {{"-q", "--report=json", "--utf8"}, duplicate, 1, "Error 1011: "},
  };
  for (const Case& c : cases) {
    dir_.Write("in.dis", c.dis);
    const Result result = Run(With(c.options, FivePaths()));
    // The second option labels the case in a failure, so each row needs at least two.
    EXPECT_EQ(result.status, c.status) << c.options[1] << result.err;
    EXPECT_EQ(result.out, "") << c.options[1];
    EXPECT_EQ(result.err.substr(0, c.err_starts.size()), c.err_starts) << result.err;
    if (c.err_starts.empty()) {
      EXPECT_EQ(result.err, "");
    }
  }
}

// --in-place rewrites both existing files or neither; --backup keeps what
// each held, a hard link to the previous file where links can be made.
TEST_F(CliOptionsTest, InPlaceAndBackupTable) {
  struct Case {
    std::string name;
    std::vector<std::string> options;
    std::string dis;            // the existing .DIS file
    bool backup_is_folder;      // in.dat~ is a folder before the run
    int status;
    std::string err_starts;
  };
  const std::string duplicate = "WP     1\r\nWP     1\r\n";
  // --suffix asks for backups by itself, without --backup. The duplicate row fails in the .DIS
  // step and the folder row while a backup is being made, and both must leave the existing files
  // as they were.
  const Case cases[] = {
      {"in place", {"--in-place"}, "WP     1\r\n", false, 0, ""},
      {"in place, backups", {"--in-place", "--backup"}, "WP     1\r\n", false, 0, ""},
      {"other suffix", {"--in-place", "--suffix=.old"}, "WP     1\r\n", false, 0, ""},
      {"error in the .DIS step", {"--in-place", "--backup"}, duplicate, false, 1, "Error 1011: "},
      {"backup fails", {"--in-place", "--backup"}, "WP     1\r\n", true, 1,
       "Error 75: Cannot make the backup of the new .DAT file '" + In("in.dat~") + "': "},
  };
  for (const Case& c : cases) {
    // An earlier case may have left a backup or a folder under these names and rewritten the
    // inputs, so they are set up again before the snapshot.
    fs::remove_all(In("in.dat~"));
    fs::remove_all(In("in.dis~"));
    fs::remove_all(In("in.dat.old"));
    WriteInputs(c.dis);
    // A backup already there is replaced.
    dir_.Write("in.dis~", "older");
    // A folder with something in it cannot be replaced by a file or removed by a plain delete, so
    // making the backup is sure to fail.
    if (c.backup_is_folder) fs::create_directories(dir_.path() / "in.dat~" / "inside");
    const auto before = FolderContents(dir_.path());
#ifndef _WIN32
    // Taken before the run, so that the backup's inode can be compared with that of the file it
    // was made from.
    struct stat previous {};
    ASSERT_EQ(::stat(In("in.dat").c_str(), &previous), 0);
#endif
    const Result result = Run(With(c.options, {In("e.xml"), In("in.dat"), In("in.dis")}));
    EXPECT_EQ(result.status, c.status) << c.name << result.err;
    EXPECT_TRUE(result.err.starts_with(c.err_starts)) << c.name << result.err;
    if (c.status != 0) {
      EXPECT_EQ(FolderContents(dir_.path()), before) << c.name;
      continue;
    }
    EXPECT_NE(ScratchDirectory::Read(In("in.dat")), before.at("in.dat")) << c.name;
    EXPECT_NE(ScratchDirectory::Read(In("in.dat")).find("\r\nCP     2 "), std::string::npos) << c.name;
    // Worked out from the options: --in-place alone makes no backup, --backup uses `~`, and the
    // remaining row gives `.old`.
    const std::string suffix = c.options.size() < 2 ? "" : c.options[1] == "--backup" ? "~" : ".old";
    if (suffix.empty()) {
      // Without a backup option, a backup from earlier must stay as it was.
      EXPECT_EQ(ScratchDirectory::Read(In("in.dis~")), "older") << c.name;
      continue;
    }
    EXPECT_EQ(ScratchDirectory::Read(In("in.dat" + suffix)), before.at("in.dat")) << c.name;
    EXPECT_EQ(ScratchDirectory::Read(In("in.dis" + suffix)), before.at("in.dis")) << c.name;
#ifndef _WIN32
    struct stat kept {};
    ASSERT_EQ(::stat(In("in.dat" + suffix).c_str(), &kept), 0);
    // The same inode means that the backup is the previous file under another name; a copy would
    // have an inode of its own.
    EXPECT_EQ(kept.st_ino, previous.st_ino) << c.name << ": not the previous file itself";
#endif
  }
}

// The backup options and variables choose as GNU cp does.
TEST(BackupControlTest, ChoiceTable) {
  using enum BackupStyle;
  // A row with problem_starts set expects the choice to be refused, and its style and suffix are
  // then not compared.
  struct Case {
    BackupRequest request;
    std::optional<std::string> version_control;
    std::optional<std::string> simple_backup_suffix;
    BackupStyle style;
    std::string suffix;
    std::string problem_starts;
  };
  const BackupRequest plain{true, std::nullopt, std::nullopt};
  const auto control = [](std::string text) { return BackupRequest{true, std::move(text), std::nullopt}; };
  const auto suffix = [](std::string text) { return BackupRequest{true, std::nullopt, std::move(text)}; };
  // A given -S hides SIMPLE_BACKUP_SUFFIX even when its own text is unusable: `../x` with `.bak`
  // in the variable gives `~`, not `.bak`. A suffix that is empty or holds a slash falls back to
  // `~` without a message, while an unknown control word is reported as a problem.
  const Case cases[] = {
      {{}, "numbered", ".bak", kNone, "~", ""},  // no backup option: the variables do nothing
      {plain, std::nullopt, std::nullopt, kExisting, "~", ""},
      {plain, "t", std::nullopt, kNumbered, "~", ""},
      {plain, "", std::nullopt, kExisting, "~", ""},
      {control("never"), "t", std::nullopt, kSimple, "~", ""},  // CONTROL before VERSION_CONTROL
      {control(""), "nil", std::nullopt, kExisting, "~", ""},
      {control("off"), std::nullopt, std::nullopt, kNone, "~", ""},
      {control("none"), std::nullopt, std::nullopt, kNone, "~", ""},
      {control("simple"), std::nullopt, std::nullopt, kSimple, "~", ""},
      {control("existing"), std::nullopt, std::nullopt, kExisting, "~", ""},
      {control("numbered"), std::nullopt, std::nullopt, kNumbered, "~", ""},
      // Unambiguous starts; "n" starts none, never, nil and numbered.
      {control("nu"), std::nullopt, std::nullopt, kNumbered, "~", ""},
      {control("ne"), std::nullopt, std::nullopt, kSimple, "~", ""},
      {control("ex"), std::nullopt, std::nullopt, kExisting, "~", ""},
      {control("n"), std::nullopt, std::nullopt, kNone, "~", "ambiguous argument 'n' for --backup"},
      {control("tt"), std::nullopt, std::nullopt, kNone, "~", "invalid argument 'tt' for --backup"},
      {plain, "bogus", std::nullopt, kNone, "~", "invalid argument 'bogus' for VERSION_CONTROL"},
      // -S implies --backup; SIMPLE_BACKUP_SUFFIX only when -S is not given.
      {suffix(".old"), std::nullopt, ".bak", kExisting, ".old", ""},
      {plain, std::nullopt, ".bak", kExisting, ".bak", ""},
      {plain, std::nullopt, "", kExisting, "~", ""},
      {plain, std::nullopt, "sub/.bak", kExisting, "~", ""},
      {suffix(""), std::nullopt, ".bak", kExisting, "~", ""},
      {suffix("../x"), std::nullopt, ".bak", kExisting, "~", ""},
      {BackupRequest{true, "t", ".x"}, std::nullopt, std::nullopt, kNumbered, ".x", ""},
  };
  for (const Case& c : cases) {
    CliEnvironment environment;
    environment.version_control = c.version_control;
    environment.simple_backup_suffix = c.simple_backup_suffix;
    BackupChoice choice;
    const std::string problem = ChooseBackup(c.request, environment, choice);
    const std::string shown = c.request.control.value_or("-") + " " + c.request.suffix.value_or("-") +
                              " " + c.version_control.value_or("-") + " " +
                              c.simple_backup_suffix.value_or("-");
    // Every text starts with the empty one, so the second check is needed to catch a problem where
    // none is expected.
    EXPECT_TRUE(problem.starts_with(c.problem_starts)) << shown << ": " << problem;
    EXPECT_EQ(problem.empty(), c.problem_starts.empty()) << shown;
    if (!problem.empty()) continue;
    EXPECT_EQ(choice.style, c.style) << shown;
    EXPECT_EQ(choice.suffix.string(), c.suffix) << shown;
  }
}

// Numbered backups through the command: each run keeps the file it
// replaces under the next number, chosen by --backup or VERSION_CONTROL.
TEST_F(CliOptionsTest, NumberedBackupsCountUp) {
  WriteInputs("WP     1\r\nWP     3\r\n");
  const std::string original = ScratchDirectory::Read(In("in.dat"));
  const std::vector<std::string> paths = {In("e.xml"), In("in.dat"), In("in.dis")};
  ASSERT_EQ(Run(With({"--in-place", "--backup=numbered"}, paths)).status, 0);
  // The content after the first run, which the second run must keep as backup number 2.
  const std::string first = ScratchDirectory::Read(In("in.dat"));
  CliEnvironment numbered;
  numbered.version_control = "t";
  CapturedStream out;
  CapturedStream err;
  // Here -b names no style, so VERSION_CONTROL in the environment has to choose numbered backups.
  ASSERT_EQ(RunCli(With({"--in-place", "-b"}, paths), out.get(), err.get(), numbered), 0) << err.Contents();
  EXPECT_EQ(ScratchDirectory::Read(In("in.dat.~1~")), original);
  EXPECT_EQ(ScratchDirectory::Read(In("in.dat.~2~")), first);
  EXPECT_EQ(ScratchDirectory::Read(In("in.dis.~1~")), "WP     1\r\nWP     3\r\n");
  // existing: numbered now that numbered backups are there.
  ASSERT_EQ(Run(With({"--in-place", "--backup=nil"}, paths)).status, 0);
  // By the third run the .DAT file already matches the export, so rewriting it gives the same
  // bytes and the newest backup equals in.dat. A backup is made even when nothing changes.
  EXPECT_EQ(ScratchDirectory::Read(In("in.dat.~3~")), ScratchDirectory::Read(In("in.dat")));
  EXPECT_EQ(ScratchDirectory::Read(In("in.dat~")), "<missing>");
}

// --in-place still refuses every other clash.
TEST_F(CliOptionsTest, InPlaceRefusesOtherClashes) {
  WriteInputs();
  // Each file may be its own output here, but the .DAT and .DIS paths must differ, and the export
  // cannot be one of the files to be rewritten.
  for (const auto& paths : {std::vector<std::string>{In("e.xml"), In("in.dat"), In("in.dat")},
                            std::vector<std::string>{In("in.dat"), In("in.dat"), In("in.dis")}}) {
    const Result result = Run(With({"--in-place"}, paths));
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.starts_with("Error 1021: ")) << result.err;
  }
}

// The JSON report names what the text report names, on the examples and on
// a case large enough to be written in several pieces.
TEST_F(CliOptionsTest, JsonMatchesTheTextReport) {
  const fs::path examples = QUORVANE_EXAMPLES_DIR;
  std::vector<std::string> attributes;
  std::string dat = "T1 generated\r\n";
  // Even numbers are in the export, and those not divisible by 3 are in the .DAT file. So the 4000
  // multiples of 6 are added, and the 8000 numbers divisible by neither 2 nor 3 are removed.
  for (int i = 0; i < 24000; ++i) {
    const std::string id = "Q" + std::to_string(i);
    if (i % 2 == 0) attributes.push_back("ControlPointID=\"" + id + "\"");
    // Right-aligns the identifier in six columns: `Q0` gets four spaces and `Q23999` none. A
    // longer one would make the unsigned subtraction wrap round, so the loop must not go past
    // 99999.
    if (i % 3 != 0) dat += "CP" + std::string(6 - id.size(), ' ') + id + "\r\n";
  }
  dir_.Write("big.xml", ExportXml(attributes));
  dir_.Write("big.dat", dat);
  // An accented letter in Windows-1252, a quote and a backslash, which the JSON has to convert or
  // escape and the parser has to turn back.
  dir_.Write("big.dis", "WP   caf\xE9\r\nWP \"q\\\r\n");
  const std::vector<std::vector<std::string>> runs = {
      {(examples / "export.xml").string(), (examples / "kirn.dat").string(), In("new.dat"),
       (examples / "kirn.dis").string(), In("new.dis")},
      {In("big.xml"), In("big.dat"), In("new.dat"), In("big.dis"), In("new.dis")},
  };
  for (const auto& paths : runs) {
    // --utf8 puts the text report in the encoding of the JSON, so identifiers compare byte for
    // byte. --dry-run leaves the folder unchanged for the JSON run that follows.
    const Result text = Run(With({"--utf8", "--dry-run"}, paths));
    ASSERT_EQ(text.status, 0) << text.err;
    const Result json = Run(With({"--report=json"}, paths));
    ASSERT_EQ(json.status, 0) << json.err;
    const Json parsed = ParseJson(json.out);
    EXPECT_EQ(JsonLists(parsed), ReportLists(text.out));
    EXPECT_EQ(parsed["dat"]["path"].text, In("new.dat"));
    EXPECT_EQ(parsed["dis"]["would_change"].kind, Json::kNull) << "only with --check";
  }
}

TEST_F(CliOptionsTest, JsonErrorNamesTheFile) {
  WriteInputs();
  struct Case {
    std::size_t missing;  // the argument that names no file
    long long number;
    std::string role;
  };
  for (const Case& c : {Case{0, 9, "XML export"}, Case{3, 75, "existing .DIS file"}}) {
    std::vector<std::string> paths = FivePaths();
    // For the path to come back equal, the quote must be escaped in the JSON and the accented
    // letter must survive as UTF-8.
    paths[c.missing] = In("missing \"\xC3\xA9\"");
    const Result result = Run(With({"--report=json"}, paths));
    EXPECT_EQ(result.status, 1);
    // Copied, because the parsed document is a temporary that is gone after this line.
    const Json error = ParseJson(result.out)["error"];
    EXPECT_EQ(error["number"].number, c.number);
    EXPECT_EQ(error["role"].text, c.role);
    EXPECT_EQ(error["path"].text, paths[c.missing]);
    EXPECT_NE(error["description"].text.find(paths[c.missing]), std::string::npos);
    EXPECT_FALSE(result.err.empty()) << "the error line stays on standard error";
  }
}

TEST(JsonStringTest, EscapesTable) {
  // Each byte that belongs to no valid sequence gets a replacement of its own, so the three-byte
  // surrogate gives three. DEL is escaped although JSON allows it as it is, and the slash is left
  // alone.
  const std::pair<std::string, std::string> cases[] = {
      {"plain 104", "\"plain 104\""},
      {"q\"b\\s/", "\"q\\\"b\\\\s/\""},
      {"\n\r\t\x01\x1F\x7F", "\"\\n\\r\\t\\u0001\\u001f\\u007f\""},
      {"caf\xC3\xA9 \xE6\xA8\xA1 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE6\xA8\xA1 \xF0\x9F\x98\x80\""},
      // Not UTF-8: a lone byte, an overlong form, a surrogate, a cut sequence.
      {"\xFF.dat", "\"\\ufffd.dat\""},
      {"\xC0\xAF", "\"\\ufffd\\ufffd\""},
      {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
      {"\xE6\xA8", "\"\\ufffd\\ufffd\""},
  };
  for (const auto& [text, json] : cases) {
    std::string out;
    AppendJsonString(out, text);
    EXPECT_EQ(out, json);
  }
}

// Every option --help names is in the manual page's OPTIONS, and back.
TEST(CliDocumentationTest, HelpAndManualPageNameTheSameOptions) {
  CapturedStream out;
  CapturedStream err;
  ASSERT_EQ(RunCli({"--help"}, out.get(), err.get()), 0);
  // The second group is the option's name. The first requires the start of the text, a space, a
  // comma, a bracket or a bar before it, so a dash inside a word does not count. Only lower-case
  // names match, which leaves -S out on both sides.
  const std::regex option_pattern(R"((^|[\s,\[|])(--?[a-z][a-z0-9-]*))");
  std::set<std::string> in_help;
  std::istringstream help(out.Contents());
  for (std::string line; std::getline(help, line);) {
    if (!line.starts_with("  -") && !line.starts_with("      -")) continue;
    // Keeps the part up to the first double space after the indentation, so options mentioned in a
    // description are not taken for entries. Without such a gap the whole line is kept.
    const std::string names = line.substr(0, line.find("  ", line.find_first_not_of(' ')));
    for (std::sregex_iterator it(names.begin(), names.end(), option_pattern), end; it != end; ++it) {
      in_help.insert((*it)[2]);
    }
  }
  std::ifstream man_file(QUORVANE_MAN_PAGE);
  ASSERT_TRUE(man_file) << QUORVANE_MAN_PAGE;
  std::set<std::string> in_man;
  bool in_options = false;
  bool after_tp = false;
  for (std::string line; std::getline(man_file, line);) {
    // Each .SH line begins a section, so this switches on at OPTIONS and off again at the next
    // heading.
    if (line.starts_with(".SH")) in_options = line == ".SH OPTIONS";
    if (in_options && after_tp) {
      // The manual page writes a dash as `\-`, which the pattern would not match.
      const std::string plain = std::regex_replace(line, std::regex(R"(\\-)"), "-");
      for (std::sregex_iterator it(plain.begin(), plain.end(), option_pattern), end; it != end; ++it) {
        in_man.insert((*it)[2]);
      }
    }
    // Set at the end of the loop so that it speaks of the previous line: in the man macros the
    // line after .TP is the tag, which here names the option.
    after_tp = line == ".TP";
  }
  EXPECT_EQ(in_help, in_man);
  // Two empty sets would also be equal, so one long and one short name must be there.
  EXPECT_TRUE(in_help.count("--report") == 1 && in_help.count("-h") == 1);
}

}  // namespace
}  // namespace quorvane
