// Runs the reader over the XML 1.0 conformance suite in testdata/xmlconf,
// part by part: every document that is not well-formed must be refused, and
// every valid document must load.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/xml_test_suite.h"

namespace quorvane {
namespace {

class XmlConformance : public testing::TestWithParam<std::string> {};

TEST_P(XmlConformance, WellFormednessVerdictsMatchTheSuite) {
  const std::optional<std::vector<XmlSuiteTest>> tests = ReadXmlSuiteTestsForTheReader(GetParam());
  if (!tests) GTEST_SKIP() << XmlSuitePartMissing(GetParam());
  std::vector<std::string> wrong;
  for (const XmlSuiteTest& test : *tests) {
    if (test.type != "valid" && test.type != "not-wf") continue;
    const LoadedExport loaded = LoadExportForTest(test.file, {"ID"});
    const bool refused = !loaded.failure.empty();
    if (refused != (test.type == "not-wf")) {
      wrong.push_back(test.id + " (" + test.type + ", " + test.file.string() +
                      "): " + (refused ? loaded.failure : "loaded"));
    }
  }
  for (const std::string& line : wrong) ADD_FAILURE() << line;
}

INSTANTIATE_TEST_SUITE_P(Parts, XmlConformance, testing::ValuesIn(kXmlSuiteParts),
                         XmlSuitePartName);

}  // namespace
}  // namespace quorvane
