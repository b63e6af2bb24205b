// Runs the reader over the XML 1.0 conformance suite in testdata/xmlconf:
// every document that is not well-formed must be refused, and every
// valid document must load.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/xml_test_suite.h"

namespace quorvane {
namespace {

TEST(XmlConformance, WellFormednessVerdictsMatchTheSuite) {
  int checked = 0;
  std::vector<std::string> wrong;
  for (const XmlSuiteTest& test : ReadXmlSuiteTestsForTheReader()) {
    if (test.type != "valid" && test.type != "not-wf") continue;
    ++checked;
    const LoadedExport loaded = LoadExportForTest(test.file, {"ID"});
    const bool refused = !loaded.failure.empty();
    if (refused != (test.type == "not-wf")) {
      wrong.push_back(test.id + " (" + test.type + ", " + test.file.string() +
                      "): " + (refused ? loaded.failure : "loaded"));
    }
  }
  EXPECT_GT(checked, 1000);
  for (const std::string& line : wrong) ADD_FAILURE() << line;
}

}  // namespace
}  // namespace quorvane
