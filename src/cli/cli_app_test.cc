#include "cli/cli_app.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli/console_output.h"
#include "cli/process_environment.h"

#include "io/native_file.h"
#include "io/native_path.h"
#include "testing/captured_stream.h"
#include "testing/generation_fixture.h"

namespace quorvane {
namespace {

// The environment on Linux or macOS, in a UTF-8 locale or another.
CliEnvironment PosixLocale(bool utf8) {
  CliEnvironment environment;
  environment.utf8_text = utf8;
  environment.lf_line_ends = true;
  return environment;
}

// The captured streams last for the whole test, so a test that makes several runs and must tell
// their output apart creates streams of its own.
class CliTest : public testing::Test {
 protected:
  int Run(const std::vector<std::string>& arguments) { return RunCli(arguments, out_.get(), err_.get()); }

  // The order is the one the command takes: export, existing .DAT, new .DAT, existing .DIS, new
  // .DIS. The export and in.dat both hold point 1, so the .DAT step has nothing to add or remove,
  // and the given .DIS text decides the outcome. The two new paths are only named; a run has to
  // create the files.
  std::vector<std::string> Paths(const std::string& dis) {
    return {dir_.Write("e.xml", ExportXml({R"(ControlPointID="1")"})).string(),
            dir_.Write("in.dat", "CP     1\n").string(), (dir_.path() / "new.dat").string(),
            dir_.Write("in.dis", dis).string(), (dir_.path() / "new.dis").string()};
  }

  ScratchDirectory dir_;
  CapturedStream out_;
  CapturedStream err_;
};

TEST_F(CliTest, SuccessPrintsTheJoinedReportExactlyAndExitsZero) {
  EXPECT_EQ(Run(Paths("WP     2\n")), 0);
  // The export has 1 and the .DIS file 2, so 1 is added and 2 removed. One CR LF joins the two
  // halves. A heading without a list has no line end of its own, so here the join just ends the
  // .DAT half; after a list, which ends in CR LF, it makes an empty line.
  EXPECT_EQ(out_.Contents(),
            "No CP IDs were added to DAT file:\r\nNo CP IDs were removed from DAT file:\r\n"
            "The following CP IDs were added to DIS file:\r\n     1\r\n"
            "The following CP IDs were removed from DIS file:\r\n     2\r\n");
  EXPECT_EQ(err_.Contents(), "");
}

TEST_F(CliTest, ErrorGoesToStandardErrorWithItsNumberAndExitsOne) {
  // The second WP line repeats 2, which stops the .DIS step. The message shows the identifier in
  // its six-column field, hence the wide gap, and ends in LF although the report would use CR LF.
  EXPECT_EQ(Run(Paths("WP     2\nWP     2\n")), 1);
  // The .DAT step had finished its file, but neither is put in place.
  EXPECT_EQ(err_.Contents(), "Error 1011: Duplicate Entry for CP ID found in DIS file:      2\n");
  EXPECT_EQ(out_.Contents(), "");
  EXPECT_EQ(ScratchDirectory::Read(dir_.path() / "new.dat"), "<missing>");
}

// Options act wherever they stand before `--`; help wins over version, and
// both over any usage error. After `--` every argument is a path.
TEST_F(CliTest, ArgumentsTable) {
  const std::string help = "Usage: quorvane-cli [OPTION]";
  const std::string version = "quorvane-cli " QUORVANE_VERSION "\nCopyright";
  struct Case {
    std::vector<std::string> arguments;
    int exit_status;
    std::string out_starts;  // standard output begins with this ("" : is empty)
    std::string err_starts;  // standard error begins with this ("" : is empty)
  };
  const Case cases[] = {
      {{"--help"}, 0, help, ""},
      {{"-h"}, 0, help, ""},
      {{"--version"}, 0, version, ""},
      {{"--help", "--version"}, 0, help, ""},
      {{"--version", "--help"}, 0, help, ""},
      {{"a", "b", "c", "d", "e", "--help"}, 0, help, ""},
      {{"--bogus", "-", "--version"}, 0, version, ""},
      {{"--utf8", "--version"}, 0, version, ""},
      {{}, 2, "", "quorvane-cli: expected 5 paths, got 0\nUsage: "},
      {{"a", "b", "c", "d"}, 2, "", "quorvane-cli: expected 5 paths, got 4\n"},
      {{"--utf8", "a", "b", "c", "d", "e", "f"}, 2, "", "quorvane-cli: expected 5 paths, got 6\n"},
      {{"--bogus", "a", "b", "c", "d"}, 2, "", "quorvane-cli: unknown option '--bogus'\n"},
      {{"a", "b", "-", "d", "e"}, 2, "", "quorvane-cli: '-' is not a path here"},
      {{"-", "b", "c", "d", "e", "-"}, 2, "", "quorvane-cli: '-' is not a path here"},
      {{"--", "--help"}, 2, "", "quorvane-cli: expected 5 paths, got 1\n"},
      {{"--", "--version", "-", "--", "d", "e", "f"}, 2, "", "quorvane-cli: expected 5 paths, got 6\n"},
      // Unambiguous starts of names, and values after '='.
      {{"--he"}, 0, help, ""},
      {{"--vers"}, 0, version, ""},
      {{"--dry", "--ch", "--in", "--rep=json", "--back=.old", "--u", "--v"}, 0, version, ""},
      {{"--in-place", "a", "b", "c", "d", "e"}, 2, "",
       "quorvane-cli: expected 3 paths with --in-place, got 5\n"},
      {{"--report=xml", "a", "b", "c", "d", "e"}, 2, "",
       "quorvane-cli: unknown report form 'xml' (text or json)\n"},
      {{"a", "b", "c", "d", "e", "--report"}, 2, "", "quorvane-cli: option '--report' needs a value\n"},
      {{"--utf8=yes", "a", "b", "c", "d", "e"}, 2, "", "quorvane-cli: option '--utf8' takes no value\n"},
      {{"--backup=numbred", "a", "b", "c", "d", "e"}, 2, "",
       "quorvane-cli: invalid argument 'numbred' for --backup (none or off, simple or never, "
       "existing or nil, numbered or t)\n"},
      {{"a", "b", "c", "d", "e", "-S"}, 2, "", "quorvane-cli: option '-S' needs a value\n"},
      {{"-x", "a", "b", "c", "d", "e"}, 2, "", "quorvane-cli: unknown option '-x'\n"},
      // An argument quoted in a usage error has its controls escaped.
      {{"--report=a\nb\x1b[2J\xc2\x9b", "a", "b", "c", "d", "e"}, 2, "",
       "quorvane-cli: unknown report form 'a\\nb\\x1b[2J\\xc2\\x9b' (text or json)\n"},
      {{"--b\rog\tus\x7f", "a", "b", "c", "d", "e"}, 2, "",
       "quorvane-cli: unknown option '--b\\rog\\tus\\x7f'\n"},
      // Windows' own ways to ask for help, wherever --help would act; /? is
      // elsewhere a path like any other.
      {{"-?"}, 0, help, ""},
      {{"a", "b", "-q?", "c", "d", "e", "--bogus"}, 0, help, ""},
      {{"/?"}, kWindowsPaths ? 0 : 2, kWindowsPaths ? help : "",
       kWindowsPaths ? "" : "quorvane-cli: expected 5 paths, got 1\n"},
      {{"a", "b", "c", "/?", "d", "e"}, kWindowsPaths ? 0 : 2, kWindowsPaths ? help : "",
       kWindowsPaths ? "" : "quorvane-cli: expected 5 paths, got 6\n"},
      {{"--", "-?", "/?", "c", "d", "e"}, 1, "", "Error "},
  };
  for (const Case& c : cases) {
    CapturedStream out;
    CapturedStream err;
    std::string shown;
    for (const std::string& argument : c.arguments) shown += " " + argument;
    EXPECT_EQ(RunCli(c.arguments, out.get(), err.get()), c.exit_status) << shown;
    EXPECT_EQ(out.Contents().substr(0, c.out_starts.size()), c.out_starts) << shown;
    EXPECT_EQ(err.Contents().substr(0, c.err_starts.size()), c.err_starts) << shown;
    if (c.out_starts.empty()) {
      EXPECT_EQ(out.Contents(), "") << shown;
    }
    if (c.err_starts.empty()) {
      EXPECT_EQ(err.Contents(), "") << shown;
    }
  }
}

TEST_F(CliTest, HelpDescribesEncodingsAndVersionIsInGnuForm) {
  EXPECT_EQ(Run({"--help"}), 0);
  const std::string help = out_.Contents();
  for (const char* words :
       {"Windows-1252", "CR LF", "UTF-8", "LF line ends", "--utf8", "after --", "-?", "/?"}) {
    EXPECT_NE(help.find(words), std::string::npos) << words;
  }
  EXPECT_EQ(help.find('\r'), std::string::npos);
  CapturedStream out;
  EXPECT_EQ(RunCli({"--version"}, out.get(), err_.get()), 0);
  EXPECT_EQ(out.Contents(),
            "quorvane-cli " QUORVANE_VERSION "\nCopyright (C) 2026 The Quorvane developers\n"
            "License: MIT <https://opensource.org/licenses/MIT>\n"
            "This is free software: you are free to change and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n");
  EXPECT_TRUE(help.ends_with("Full documentation: man quorvane-cli\n"));
}

TEST_F(CliTest, DashAfterDoubleDashIsAPath) {
  std::vector<std::string> arguments = Paths("WP     1\n");
  arguments[0] = "-";
  arguments.insert(arguments.begin(), "--");
  // Status 1 with error 9, not the usage status 2, shows that the dash got through as a file name
  // and failed only on reading. This needs a working directory without a file called `-`.
  EXPECT_EQ(Run(arguments), 1);
  EXPECT_EQ(err_.Contents().rfind("Error 9: The XML export '-' ", 0), 0u) << err_.Contents();
}

// The report in each form: the default (Windows') is the window's bytes;
// --utf8, or a UTF-8 environment, gives UTF-8 with LF after every line, the
// last one included; an environment of LF line ends alone gives the window's
// bytes with LF.
TEST_F(CliTest, ReportEncodingTable) {
  // The last letter of the identifier is two UTF-8 bytes in the export and the single byte E9 in
  // the .DIS file. The two must match for the .DIS half to report no change. The .DAT file has
  // only 1, so it gains the accented identifier and loses 1.
  const std::vector<std::string> paths = {
      dir_.Write("e.xml", ExportXml({"ControlPointID=\"caf\xC3\xA9\""})).string(),
      dir_.Write("in.dat", "CP     1\n").string(), (dir_.path() / "new.dat").string(),
      dir_.Write("in.dis", "WP  caf\xE9\n").string(), (dir_.path() / "new.dis").string()};
  const std::string dat_part_1252 =
      "The following CP IDs were added to DAT file:\r\n  caf\xE9\r\n"
      "The following CP IDs were removed from DAT file:\r\n     1\r\n";
  // The padding stays at two spaces although the identifier now takes five bytes: the six-column
  // field counts characters, 2 + 4.
  const std::string utf8_report =
      "The following CP IDs were added to DAT file:\n  caf\xC3\xA9\n"
      "The following CP IDs were removed from DAT file:\n     1\n\n"
      "No CP IDs were added to DIS file:\nNo CP IDs were removed from DIS file:\n";
  const CliEnvironment utf8_locale = PosixLocale(true);
  const CliEnvironment other_locale = PosixLocale(false);
  struct Case {
    std::string name;
    std::vector<std::string> options;
    CliEnvironment environment;
    std::string report;
  };
  // Order matters: the --check case expects both new files to be current, with status 0, so it has
  // to follow the cases that write them.
  const Case cases[] = {
      {"Windows", {}, {},
       dat_part_1252 + "\r\nNo CP IDs were added to DIS file:\r\nNo CP IDs were removed from DIS file:"},
      {"--utf8", {"--utf8"}, {}, utf8_report},
      {"UTF-8 locale", {}, utf8_locale, utf8_report},
      {"--utf8 in another locale", {"--utf8"}, other_locale, utf8_report},
      {"another locale", {}, other_locale,
       "The following CP IDs were added to DAT file:\n  caf\xE9\n"
       "The following CP IDs were removed from DAT file:\n     1\n\n"
       "No CP IDs were added to DIS file:\nNo CP IDs were removed from DIS file:\n"},
      {"another locale, --check", {"--check"}, other_locale,
       "The following CP IDs were added to DAT file:\n  caf\xE9\n"
       "The following CP IDs were removed from DAT file:\n     1\n\n"
       "No CP IDs were added to DIS file:\nNo CP IDs were removed from DIS file:\n"
       "The new .DAT file '" + paths[2] + "' would not change.\n"
       "The new .DIS file '" + paths[4] + "' would not change.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    CapturedStream out;
    EXPECT_EQ(RunCli(arguments, out.get(), err_.get(), c.environment), 0) << c.name;
    EXPECT_EQ(out.Contents(), c.report) << c.name;
  }
  EXPECT_EQ(err_.Contents(), "");
}

// Paths in error messages: turned into Windows-1252 by default, exactly as
// given with --utf8 (even bytes that are not UTF-8).
// A record file's undefined byte is a C1 control in UTF-8, which a terminal
// could act on: a message shows it escaped, as a path's controls are.
TEST_F(CliTest, Utf8MessagesEscapeC1Controls) {
  // The literal is split after \x9D because a hex escape takes in every hex digit that follows,
  // and the 1 would become part of it. Two equal records bring on the duplicate error, which
  // quotes the identifier.
  std::vector<std::string> arguments = Paths("WP  \x9D" "1\nWP  \x9D" "1\n");
  arguments.insert(arguments.begin(), "--utf8");
  EXPECT_EQ(RunCli(arguments, out_.get(), err_.get()), 1);
  const std::string err = err_.Contents();
  EXPECT_EQ(err.rfind("Error 1011: Duplicate Entry for CP ID found in DIS file:", 0), 0u) << err;
  // Byte 9D has no character in Windows-1252 and is carried as U+009D, which is C2 9D in UTF-8.
  // The message must show these two bytes as escaped text, followed by the ordinary 1.
  EXPECT_NE(err.find("\\xc2\\x9d1"), std::string::npos) << err;
  EXPECT_EQ(err.find("\xC2\x9D"), std::string::npos) << err;
}

TEST_F(CliTest, ErrorPathEncodingTable) {
  struct Case {
    std::string file_name;
    std::string windows1252;
    std::string utf8;
  };
  // A character with no Windows-1252 form becomes one question mark, not one for each byte: the
  // third name has four letters in eight bytes and gives four marks.
  const Case cases[] = {
      {"plain.dat", "plain.dat", "plain.dat"},
      {"caf\xC3\xA9.dat", "caf\xE9.dat", "caf\xC3\xA9.dat"},
      {"\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.dat", "????.dat", "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.dat"},
      // Not UTF-8: POSIX shows the name's bytes; on Windows, where a name
      // is UTF-16, the byte stands for no character.
      {"\xFF.dat", "?.dat", kWindowsPaths ? "\xEF\xBF\xBD.dat" : "\xFF.dat"},
  };
  struct Slot {
    std::size_t argument;
    std::string message_start;
  };
  const Slot slots[] = {{0, "Error 9: The XML export '"},
                        {1, "Error 75: Cannot open the existing .DAT file '"}};
  for (const Case& c : cases) {
    for (const Slot& slot : slots) {
      for (const bool utf8 : {false, true}) {
        std::vector<std::string> arguments = Paths("WP     1\n");
        // Missing; a path argument is UTF-8 text.
        arguments[slot.argument] = (dir_.path() / "").string() + c.file_name;
        // A UTF-8 locale shows paths as --utf8 does.
        const CliEnvironment environment = utf8 ? PosixLocale(true) : CliEnvironment();
        CapturedStream err;
        EXPECT_EQ(RunCli(arguments, out_.get(), err.get(), environment), 1);
        if (utf8) {
          CapturedStream utf8_option_err;
          arguments.insert(arguments.begin(), "--utf8");
          EXPECT_EQ(RunCli(arguments, out_.get(), utf8_option_err.get()), 1);
          EXPECT_EQ(utf8_option_err.Contents(), err.Contents());
        }
        // Joining the folder with an empty name leaves a separator at the end, so the file name
        // can be added as raw bytes without passing through a path object. The closing quote shows
        // that nothing follows the name.
        const std::string expected = slot.message_start + (dir_.path() / "").string() +
                                     (utf8 ? c.utf8 : c.windows1252) + "'";
        EXPECT_EQ(err.Contents().substr(0, expected.size()), expected);
        EXPECT_EQ(err.Contents().find('\r'), std::string::npos);
      }
    }
  }
  EXPECT_EQ(out_.Contents(), "");
}

TEST_F(CliTest, DoubleDashLetsAPathStartWithADash) {
  std::vector<std::string> arguments = Paths("WP     1\n");
  arguments[0] = "-missing.xml";
  // Without `--` the leading dash makes this an option, a usage error. After `--` the same text is
  // a path and fails only when the file is read.
  EXPECT_EQ(Run(arguments), 2);
  arguments.insert(arguments.begin(), "--");
  EXPECT_EQ(Run(arguments), 1);
  EXPECT_NE(err_.Contents().find("Error 9: The XML export '-missing.xml' could not be read"),
            std::string::npos)
      << err_.Contents();
}

// Whatever the command writes to standard output, a failed write is reported.
TEST_F(CliTest, UnwritableStandardOutputIsAnError) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> full(std::fopen("/dev/full", "wb"), std::fclose);
  if (!full) GTEST_SKIP() << "no /dev/full here";
  const std::string no_space = SystemErrorText(ENOSPC) + "\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      // Both new files are in place by then, and a second line says so.
      {Paths("WP     1\n"),
       "Error 75: Cannot write the report to standard output: " + no_space + "The new .DAT file '" +
           (dir_.path() / "new.dat").string() + "' and the new .DIS file '" +
           (dir_.path() / "new.dis").string() + "' were written.\n"},
      {{"--help"}, "quorvane-cli: cannot write to standard output: " + no_space},
      {{"a", "--version"}, "quorvane-cli: cannot write to standard output: " + no_space},
  };
  for (const Case& c : cases) {
    CapturedStream err;
    EXPECT_EQ(RunCli(c.arguments, full.get(), err.get()), 1);
    EXPECT_EQ(err.Contents(), c.err);
  }
}

#ifndef _WIN32
// The locale's character set chooses the text; the run keeps the C locale.
TEST(ProcessEnvironmentTest, FollowsTheLocalesCharacterSet) {
  const char* const saved = std::getenv("LC_ALL");
  const std::string saved_value = saved != nullptr ? saved : "";
  struct Case {
    const char* locale;
    bool utf8;
  };
  for (const Case& c : {Case{"C", false}, Case{"C.UTF-8", true}, Case{"no_SUCH.locale", false}}) {
    if (c.utf8 && std::setlocale(LC_CTYPE, c.locale) == nullptr) continue;  // not installed
    std::setlocale(LC_CTYPE, "C");
    ::setenv("LC_ALL", c.locale, 1);
    const CliEnvironment environment = ProcessEnvironment();
    EXPECT_EQ(environment.utf8_text, c.utf8) << c.locale;
    EXPECT_TRUE(environment.lf_line_ends);
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C") << c.locale;
  }
  if (saved != nullptr) {
    ::setenv("LC_ALL", saved_value.c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
}
#endif

#ifdef _WIN32
// A console is given the UTF-16 of the text itself: a path's characters
// from UTF-8 whatever they are (none become '?' as in Windows-1252), each
// Windows-1252 byte as the character it stands for, line ends as they are.
// Whether the console shows them is for a real console to tell: Wine gives
// a test none.
TEST(ConsoleTextTest, IsTheUtf16OfTheTextItself) {
  struct Case {
    std::string text;
    bool utf8;
    std::wstring shown;
  };
  const Case cases[] = {
      {"Error 75: Cannot open the new .DAT file 'C:\\\xCE\x94\xCE\xB5\xCE\xB4\\\xE6\xA8\xA1\xE5\x9E\x8B"
       "\\\xF0\x9F\x98\x80.dat': Access denied.\r\n",
       true, L"Error 75: Cannot open the new .DAT file 'C:\\\u0394\u03B5\u03B4\\\u6A21\u578B\\\xD83D\xDE00.dat': "
             L"Access denied.\r\n"},
      {"caf\xE9 \x80 \x9F 104\r\n", false, L"caf\u00E9 \u20AC \u0178 104\r\n"},
      {"", true, L""},
  };
  for (const Case& c : cases) EXPECT_TRUE(ConsoleText(c.text, c.utf8) == c.shown) << c.text;
}
#endif

}  // namespace
}  // namespace quorvane
