#include "cli/cli_app.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "testing/captured_stream.h"
#include "testing/generation_fixture.h"

namespace quorvane {
namespace {

class CliTest : public testing::Test {
 protected:
  int Run(const std::vector<std::string>& arguments) { return RunCli(arguments, out_.get(), err_.get()); }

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
  EXPECT_EQ(out_.Contents(),
            "No CP IDs were added to DAT file:\r\nNo CP IDs were removed from DAT file:\r\n"
            "The following CP IDs were added to DIS file:\r\n     1\r\n"
            "The following CP IDs were removed from DIS file:\r\n     2\r\n");
  EXPECT_EQ(err_.Contents(), "");
}

TEST_F(CliTest, ErrorGoesToStandardErrorWithItsNumberAndExitsOne) {
  EXPECT_EQ(Run(Paths("WP     2\nWP     2\n")), 1);
  // The .DAT file was finished before the .DIS generator stopped, and a
  // second line says so.
  EXPECT_EQ(err_.Contents(), "Error 1011: Duplicate Entry for CP ID found in DIS file:      2\n"
                             "The new .DAT file '" + (dir_.path() / "new.dat").string() +
                                 "' was written.\n");
  EXPECT_EQ(out_.Contents(), "");
  EXPECT_EQ(ScratchDirectory::Read(dir_.path() / "new.dat"), "CP     1     OUT" + std::string(64, ' ') + "\r\n");
}

TEST_F(CliTest, WrongUsageExitsTwo) {
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {}, {"a", "b", "c", "d"}, {"a", "b", "c", "d", "e", "f"}, {"--bogus", "a", "b", "c", "d"}}) {
    EXPECT_EQ(Run(arguments), 2);
  }
  EXPECT_NE(err_.Contents().find("Usage: quorvane-cli"), std::string::npos);
  EXPECT_EQ(out_.Contents(), "");
}

TEST_F(CliTest, HelpAndVersionGoToStandardOutput) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_NE(out_.Contents().find("Usage: quorvane-cli"), std::string::npos);
  EXPECT_NE(out_.Contents().find("quorvane-cli " QUORVANE_VERSION "\n"), std::string::npos);
}

TEST_F(CliTest, DoubleDashLetsAPathStartWithADash) {
  std::vector<std::string> arguments = Paths("WP     1\n");
  arguments[0] = "-missing.xml";
  EXPECT_EQ(Run(arguments), 2);
  arguments.insert(arguments.begin(), "--");
  EXPECT_EQ(Run(arguments), 1);
  EXPECT_NE(err_.Contents().find("Error 9: The XML export '-missing.xml' could not be read"),
            std::string::npos)
      << err_.Contents();
}

TEST_F(CliTest, UnwritableStandardOutputIsAnError) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> full(std::fopen("/dev/full", "wb"), std::fclose);
  if (!full) GTEST_SKIP() << "no /dev/full here";
  EXPECT_EQ(RunCli(Paths("WP     1\n"), full.get(), err_.get()), 1);
  EXPECT_EQ(err_.Contents(),
            "Error 75: Cannot write the report to standard output: No space left on device\n");
}

}  // namespace
}  // namespace quorvane
