// Runs the reader over the XML 1.0 conformance suite kept in the shared
// folder: every document that is not well-formed must be refused, and every
// valid document must load.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "testing/xml_test_suite.h"
#include "xml/control_point_reader.h"

namespace quorvane {
namespace {

// Documents on which expat 2.5 itself does not give the expected verdict, by
// test id; an id belongs here only with the parser's reason.
const std::set<std::string> kParserDeviations = {
    // A UTF-8 byte-order mark before a declaration of iso-8859-1: the parser
    // lets the mark decide and does not check the declaration against it.
    "hst-lhs-007",
};

// Expat tells name characters apart by the tables of the fourth edition of
// XML 1.0; the fifth edition allows far more of them, and the suite has about
// three hundred documents that are valid by the fifth only (and not-wf by the
// first four). Tests are therefore judged by the fourth edition: those listed
// for other editions only are left out.
bool AppliesToFourthEdition(const XmlSuiteTest& test) {
  return test.Attribute("EDITION").empty() || test.ListHas("EDITION", "4");
}

TEST(XmlConformance, WellFormednessVerdictsMatchTheSuite) {
  if (!std::filesystem::exists(kXmlSuiteCatalogue)) GTEST_SKIP() << "no suite at " << kXmlSuiteDir;

  int checked = 0;
  std::vector<std::string> wrong;
  std::set<std::string> deviations_seen;
  for (const XmlSuiteTest& test : ReadXmlSuiteCatalogue()) {
    if (!test.IsEntityFreeXml10() || !AppliesToFourthEdition(test)) continue;
    if (test.type != "valid" && test.type != "not-wf") continue;
    ++checked;
    const ControlPointDocument document = LoadControlPoints(test.file);
    const bool refused = !document.failure.empty();
    const bool as_expected = refused == (test.type == "not-wf");
    if (kParserDeviations.count(test.id) != 0) {
      if (!as_expected) deviations_seen.insert(test.id);
      continue;
    }
    if (!as_expected) {
      wrong.push_back(test.id + " (" + test.type + ", " + test.file.string() +
                      "): " + (refused ? document.failure : "loaded"));
    }
  }
  EXPECT_GT(checked, 1000);
  for (const std::string& line : wrong) ADD_FAILURE() << line;
  for (const std::string& id : kParserDeviations) {
    EXPECT_EQ(deviations_seen.count(id), 1u) << id << " is listed as a deviation but passes";
  }
}

}  // namespace
}  // namespace quorvane
