// Runs the batch command on every entity-free XML 1.0 document of the
// conformance suite in testdata/xmlconf, part by part, each as the export of
// a run in a process of its own: none may crash or hang, a document that is
// not well-formed must stop the run with error 9 and the reason it was
// refused, and any other must stop it with error 9 for want of
// `ControlPoint` elements.

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/scratch_directory.h"
#include "testing/xml_test_suite.h"

namespace quorvane {
namespace {

// Well-formed documents refused on purpose: each refers to a parameter entity
// without declaring standalone="yes", and the reader never reads one, so an
// entity it declares could silently be missing from an attribute value.
const std::set<std::string> kRefusedAsNotStandalone = {
    "ibm-invalid-P76-ibm76i01.xml",
    "rmt-e3e-13",
};

class CliConformance : public testing::TestWithParam<std::string> {};

TEST_P(CliConformance, EveryEntityFreeXml10DocumentStopsWithError9) {
  if (!kChildProcessesSupported) GTEST_SKIP() << "needs child processes";
  const std::optional<std::vector<XmlSuiteTest>> tests = ReadXmlSuiteTestsForTheReader(GetParam());
  if (!tests) GTEST_SKIP() << XmlSuitePartMissing(GetParam());

  ScratchDirectory dir;
  const std::string dat = "CP     1\r\n";
  const std::string dis = "WP     1\r\n";
  const std::filesystem::path in_dat = dir.Write("in.dat", dat);
  const std::filesystem::path in_dis = dir.Write("in.dis", dis);
  const std::filesystem::path new_dat = dir.path() / "new.dat";
  const std::filesystem::path new_dis = dir.path() / "new.dis";

  // The reasons the reader refuses a document for: the parser's, with its
  // place, or a contradicting byte-order mark, or one of the reader's own.
  const std::regex refusal(
      R"(is not (well-formed|standalone) \(line \d+, column \d+(: [^\n]+\)|\): [^\n]+))"
      R"(|begins with a UTF-(8|16) byte-order mark but declares the encoding [^\n]+)"
      R"(|ends in the middle of a character: [^\n]+)");
  const std::string no_control_points = "has no ControlPoint elements";
  std::map<std::string, int> run_by_type;
  std::set<std::string> refused_as_not_standalone;
  std::set<std::string> expected_as_not_standalone;
  for (const XmlSuiteTest& test : *tests) {
    ++run_by_type[test.type];
    if (kRefusedAsNotStandalone.count(test.id) != 0) expected_as_not_standalone.insert(test.id);
    const ChildOutcome run = RunChild(QUORVANE_CLI_PATH, {"--", test.file.string(), in_dat.string(),
                                                          new_dat.string(), in_dis.string(),
                                                          new_dis.string()});
    const std::string context = test.id + " (" + test.type + ", " + test.file.string() + "): ";
    if (!run.exited || run.exit_status != 1) {
      ADD_FAILURE() << context << run.Describe() << "\n" << run.err;
      continue;
    }
    const std::string prefix = "Error 9: The XML export '" + test.file.string() + "' ";
    const std::string line = run.err.substr(0, run.err.find('\n'));
    if (line.rfind(prefix, 0) != 0) {
      ADD_FAILURE() << context << run.err;
      continue;
    }
    const std::string reason = line.substr(prefix.size());
    const bool refused = std::regex_match(reason, refusal);
    const bool loaded = reason == no_control_points;
    if (reason.rfind("is not standalone", 0) == 0) refused_as_not_standalone.insert(test.id);
    if (test.type == "not-wf") {
      EXPECT_TRUE(refused) << context << reason;
    } else if (test.type == "error") {
      // The parser may report these errors or not.
      EXPECT_TRUE(refused || loaded) << context << reason;
    } else if (kRefusedAsNotStandalone.count(test.id) != 0) {
      EXPECT_TRUE(refused) << context << reason;
    } else {
      // Valid and invalid documents alike are well-formed.
      EXPECT_TRUE(loaded) << context << reason;
    }
    EXPECT_TRUE(run.out.empty()) << context << run.out;
    EXPECT_FALSE(std::filesystem::exists(new_dat)) << context;
    EXPECT_FALSE(std::filesystem::exists(new_dis)) << context;
  }
  EXPECT_EQ(ScratchDirectory::Read(in_dat), dat);
  EXPECT_EQ(ScratchDirectory::Read(in_dis), dis);

  EXPECT_EQ(refused_as_not_standalone, expected_as_not_standalone);
  std::cout << GetParam() << ": ran";
  for (const auto& [type, count] : run_by_type) std::cout << " " << count << " " << type;
  std::cout << "\n";
}

INSTANTIATE_TEST_SUITE_P(Parts, CliConformance, testing::ValuesIn(kXmlSuiteParts),
                         XmlSuitePartName);

}  // namespace
}  // namespace quorvane
