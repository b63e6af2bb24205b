#ifndef QUORVANE_TESTING_XML_TEST_SUITE_H_
#define QUORVANE_TESTING_XML_TEST_SUITE_H_

// What the export reader's tests share: loading an export for its values
// or its failure, and the part of the W3C/OASIS XML conformance suite the
// tests use, kept in testdata/xmlconf, read from its catalogue with the
// parser directly (not with the reader under test). Tests that use it link
// EXPAT::EXPAT.

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "errors/generation_error.h"
#include "io/file_system.h"
#include "xml/control_point_reader.h"

namespace quorvane {

// What loading an export gave: the values of the chosen attributes, a row
// per control point, or the phrase that error 9 puts after the export's
// quoted path.
struct LoadedExport {
  std::vector<std::vector<std::string>> rows;
  std::string failure;  // empty when the export loaded
};

// Loads the export at `path` through `file_system`, choosing `names`. Any
// error but 9, or one that does not name the export, fails the test.
inline LoadedExport LoadExportForTest(const std::filesystem::path& path,
                                      std::vector<std::string> names,
                                      FileSystem& file_system = RealFileSystem()) {
  LoadedExport loaded;
  try {
    const ControlPointTable table =
        LoadControlPoints(file_system, {path, "XML export"}, std::move(names));
    for (std::size_t point = 0; point < table.size(); ++point) {
      std::vector<std::string>& row = loaded.rows.emplace_back();
      for (std::size_t k = 0; k < table.attribute_names().size(); ++k) {
        row.emplace_back(table.Value(point, k));
      }
    }
  } catch (const GenerationError& error) {
    const std::string start = "The XML export '" + path.string() + "' ";
    EXPECT_EQ(error.number(), kErrorUnusableExport) << error.what();
    EXPECT_EQ(error.description().rfind(start, 0), 0u) << error.description();
    loaded.failure = error.description().substr(std::min(start.size(), error.description().size()));
  }
  return loaded;
}

inline const std::filesystem::path kXmlSuiteDir = QUORVANE_XMLCONF_DIR;
inline const std::filesystem::path kXmlSuiteCatalogue = kXmlSuiteDir / "catalogue.xml";

struct XmlSuiteTest {
  std::string id;
  std::string type;  // valid, invalid, not-wf or error
  std::filesystem::path file;
  std::map<std::string, std::string> attributes;

  // An attribute of the TEST element, with the default the catalogue's DTD
  // gives it where the element leaves it out (the DTD itself is not loaded).
  std::string Attribute(const std::string& name) const {
    if (const auto found = attributes.find(name); found != attributes.end()) return found->second;
    if (name == "ENTITIES") return "none";
    if (name == "RECOMMENDATION") return "XML1.0";
    if (name == "NAMESPACE") return "yes";
    return std::string();
  }

  // Whether the whitespace-separated list in attribute `name` holds `token`.
  bool ListHas(const std::string& name, const std::string& token) const {
    std::istringstream list(Attribute(name));
    for (std::string item; list >> item;) {
      if (item == token) return true;
    }
    return false;
  }

  // Whether the reader is judged by this test's verdict: an XML 1.0 document
  // that needs no external entity, outside the tests of the Namespaces in XML
  // recommendations (the export is read without namespace processing, so
  // their verdicts do not apply; tests marked NAMESPACE="no" stay: they are
  // XML 1.0 tests for just such a parser), and whose verdict holds under the
  // fourth edition of XML 1.0. The parser tells name characters apart by that
  // edition's tables; the fifth allows far more of them, and about three
  // hundred documents are valid by the fifth only (and not-wf by the others).
  bool AppliesToTheReader() const {
    const bool xml10 = Attribute("VERSION").empty() || ListHas("VERSION", "1.0");
    const bool fourth_edition = Attribute("EDITION").empty() || ListHas("EDITION", "4");
    return xml10 && fourth_edition && Attribute("ENTITIES") == "none" &&
           Attribute("RECOMMENDATION").rfind("NS", 0) != 0;
  }
};

namespace xml_test_suite_detail {

struct CatalogueState {
  std::vector<std::string> bases{""};
  std::vector<XmlSuiteTest> tests;
};

inline void XMLCALL OnStart(void* user_data, const XML_Char* name, const XML_Char** atts) {
  auto* state = static_cast<CatalogueState*>(user_data);
  std::map<std::string, std::string> attributes;
  for (int i = 0; atts[i] != nullptr; i += 2) attributes[atts[i]] = atts[i + 1];
  const std::string element = name;
  if (element == "TESTCASES") {
    state->bases.push_back(state->bases.back() + attributes["xml:base"]);
  } else if (element == "TEST") {
    state->tests.push_back(XmlSuiteTest{attributes["ID"], attributes["TYPE"],
                                        kXmlSuiteDir / (state->bases.back() + attributes["URI"]),
                                        attributes});
  }
}

inline void XMLCALL OnEnd(void* user_data, const XML_Char* name) {
  auto* state = static_cast<CatalogueState*>(user_data);
  if (std::string(name) == "TESTCASES") state->bases.pop_back();
}

}  // namespace xml_test_suite_detail

// Every TEST of the catalogue, in catalogue order; empty (with a test
// failure) when the catalogue cannot be read or parsed. The suite travels
// with the sources, so a missing one is a fault, never a reason to skip.
inline std::vector<XmlSuiteTest> ReadXmlSuiteCatalogue() {
  std::ifstream in(kXmlSuiteCatalogue, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "the XML conformance suite is missing: cannot read "
                  << kXmlSuiteCatalogue.string();
    return {};
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  xml_test_suite_detail::CatalogueState state;
  XML_Parser parser = XML_ParserCreate(nullptr);
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, xml_test_suite_detail::OnStart, xml_test_suite_detail::OnEnd);
  const bool parsed =
      XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
  EXPECT_TRUE(parsed) << XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  return parsed ? state.tests : std::vector<XmlSuiteTest>();
}

// The tests of the catalogue that apply to the reader, in catalogue order.
inline std::vector<XmlSuiteTest> ReadXmlSuiteTestsForTheReader() {
  std::vector<XmlSuiteTest> tests = ReadXmlSuiteCatalogue();
  std::erase_if(tests, [](const XmlSuiteTest& test) { return !test.AppliesToTheReader(); });
  return tests;
}

}  // namespace quorvane

#endif  // QUORVANE_TESTING_XML_TEST_SUITE_H_
