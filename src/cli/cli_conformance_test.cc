// Runs the batch command on every entity-free XML 1.0 document of the
// conformance suite kept in the shared folder, each as the export of a run in
// a process of its own: none may crash or hang, a document that is not
// well-formed must stop the run with error 9 and the parser's reason, and any
// other must stop it with error 9 for want of `ControlPoint` elements.

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/scratch_directory.h"
#include "testing/xml_test_suite.h"

namespace quorvane {
namespace {

// The not-wf documents that expat 2.5 accepts, by test id. A change here
// means the parser (or how the export is read) changed its verdicts.
const std::set<std::string> kAcceptedNotWf = {
    // A UTF-8 byte-order mark before a declaration of iso-8859-1: the parser
    // reads the document as the mark says and does not check the declaration.
    "hst-lhs-007",
};

// Left out: documents whose verdict is that of the fifth edition of XML 1.0
// only. Expat tells name characters apart by the tables of the earlier
// editions, under which those documents are judged by their own tests.
bool FifthEditionOnly(const XmlSuiteTest& test) {
  if (test.Attribute("EDITION").empty()) return false;
  for (const char* edition : {"1", "2", "3", "4"}) {
    if (test.ListHas("EDITION", edition)) return false;
  }
  return true;
}

TEST(CliConformance, EveryEntityFreeXml10DocumentStopsWithError9) {
  if (!kChildProcessesSupported) GTEST_SKIP() << "needs child processes";
  if (!std::filesystem::exists(kXmlSuiteCatalogue)) {
    GTEST_SKIP() << "the XML conformance suite is not at " << kXmlSuiteDir.string()
                 << "; nothing to run";
  }

  ScratchDirectory dir;
  const std::string dat = "CP     1\r\n";
  const std::string dis = "WP     1\r\n";
  const std::filesystem::path in_dat = dir.Write("in.dat", dat);
  const std::filesystem::path in_dis = dir.Write("in.dis", dis);
  const std::filesystem::path new_dat = dir.path() / "new.dat";
  const std::filesystem::path new_dis = dir.path() / "new.dis";

  const std::regex not_well_formed(R"(is not well-formed \(line \d+, column \d+: [^\n]+\))");
  const std::string no_control_points = "has no ControlPoint elements";
  std::map<std::string, int> run_by_type;
  std::set<std::string> accepted_not_wf;
  for (const XmlSuiteTest& test : ReadXmlSuiteCatalogue()) {
    if (!test.IsEntityFreeXml10() || FifthEditionOnly(test)) continue;
    ++run_by_type[test.type];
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
    const bool refused = std::regex_match(reason, not_well_formed);
    const bool loaded = reason == no_control_points;
    if (test.type == "not-wf") {
      if (loaded) accepted_not_wf.insert(test.id);
      EXPECT_TRUE(refused || loaded) << context << reason;
    } else if (test.type == "error") {
      // The parser may report these errors or not.
      EXPECT_TRUE(refused || loaded) << context << reason;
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

  EXPECT_EQ(accepted_not_wf, kAcceptedNotWf);
  std::cout << "ran";
  for (const auto& [type, count] : run_by_type) std::cout << " " << count << " " << type;
  std::cout << "; " << run_by_type["not-wf"] - static_cast<int>(accepted_not_wf.size())
            << " not-wf refused, " << accepted_not_wf.size() << " accepted\n";
  EXPECT_GT(run_by_type["not-wf"], 1000);
}

}  // namespace
}  // namespace quorvane
