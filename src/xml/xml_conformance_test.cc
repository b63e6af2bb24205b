// Runs the reader over the XML 1.0 conformance suite kept in the shared
// folder: every document that is not well-formed must be refused, and every
// valid document must load.

#include <expat.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "xml/control_point_reader.h"

namespace quorvane {
namespace {

const std::filesystem::path kSuiteDir = QUORVANE_SHARED_DIR "/xmlconf";

// Documents on which expat 2.5 itself does not give the expected verdict, by
// test id. None remain among the documents checked here (see
// AppliesToFourthEdition); an id belongs here only with the parser's reason.
const std::set<std::string> kParserDeviations = {};

// Expat tells name characters apart by the tables of the fourth edition of
// XML 1.0; the fifth edition allows far more of them, and the suite has about
// three hundred documents that are valid by the fifth only (and not-wf by the
// first four). Tests are therefore judged by the fourth edition: those listed
// for other editions only are left out.
bool AppliesToFourthEdition(const std::string& editions) {
  if (editions.empty()) return true;  // the same in every edition
  std::istringstream list(editions);
  std::string edition;
  while (list >> edition) {
    if (edition == "4") return true;
  }
  return false;
}

struct SuiteTest {
  std::string id;
  std::string type;  // valid, invalid, not-wf or error
  std::filesystem::path file;
  std::map<std::string, std::string> attributes;
};

struct CatalogueState {
  std::vector<std::string> bases{""};
  std::vector<SuiteTest> tests;
};

void XMLCALL OnCatalogueStart(void* user_data, const XML_Char* name, const XML_Char** atts) {
  auto* state = static_cast<CatalogueState*>(user_data);
  std::map<std::string, std::string> attributes;
  for (int i = 0; atts[i] != nullptr; i += 2) attributes[atts[i]] = atts[i + 1];
  const std::string element = name;
  if (element == "TESTCASES") {
    state->bases.push_back(state->bases.back() + attributes["xml:base"]);
  } else if (element == "TEST") {
    state->tests.push_back(SuiteTest{attributes["ID"], attributes["TYPE"],
                                     kSuiteDir / (state->bases.back() + attributes["URI"]),
                                     attributes});
  }
}

void XMLCALL OnCatalogueEnd(void* user_data, const XML_Char* name) {
  auto* state = static_cast<CatalogueState*>(user_data);
  if (std::string(name) == "TESTCASES") state->bases.pop_back();
}

// The catalogue is read with the parser directly, not with the reader under test.
std::vector<SuiteTest> ReadCatalogue(const std::filesystem::path& catalogue) {
  std::ifstream in(catalogue, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CatalogueState state;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, OnCatalogueStart, OnCatalogueEnd);
  const bool parsed =
      XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
  EXPECT_TRUE(parsed) << XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  return state.tests;
}

TEST(XmlConformance, WellFormednessVerdictsMatchTheSuite) {
  const std::filesystem::path catalogue = kSuiteDir / "xmlconf-flattened.xml";
  if (!std::filesystem::exists(catalogue)) GTEST_SKIP() << "no suite at " << kSuiteDir;

  int checked = 0;
  std::vector<std::string> wrong;
  std::set<std::string> deviations_seen;
  for (const SuiteTest& test : ReadCatalogue(catalogue)) {
    const auto attribute = [&](const char* name) {
      const auto found = test.attributes.find(name);
      return found == test.attributes.end() ? std::string() : found->second;
    };
    if (attribute("ENTITIES") != "none" || attribute("VERSION") == "1.1") continue;
    if (!AppliesToFourthEdition(attribute("EDITION"))) continue;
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
