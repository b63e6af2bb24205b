#ifndef QUORVANE_TESTING_XML_TEST_SUITE_H_
#define QUORVANE_TESTING_XML_TEST_SUITE_H_

// What the export reader's tests share: loading an export for its values
// or its failure, and the documents of the W3C/OASIS XML conformance suite
// the tests use, kept in testdata/xmlconf, read from the catalogues of its
// parts with the parser directly (not with the reader under test). Tests that
// use it link LibXml2::LibXml2.

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "errors/generation_error.h"
#include "io/file_system.h"
#include "xml/control_point_reader.h"
#include "xml/xml_parser_setup.h"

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

// The parts of the suite, each a folder of testdata/xmlconf with its own
// catalogue.xml under its makers' notice (see NOTICE there). Debian's source
// package leaves out the parts whose makers reserve all rights (see
// debian/copyright), so a part may be missing from a source tree; its tests
// then skip, naming it.
inline const std::vector<std::string> kXmlSuiteParts = {
    "sun",
    "oasis",
    "ibm",
    "eduni/errata-2e",
    "eduni/xml-1.1",
    "eduni/errata-3e",
    "eduni/errata-4e",
    "eduni/misc",
};

// Why a part's tests skip.
inline std::string XmlSuitePartMissing(const std::string& part) {
  return "testdata/xmlconf/" + part +
         " is not in this source tree (Debian's source package leaves out the parts of the XML "
         "conformance suite whose makers reserve all rights: see debian/copyright)";
}

// A parameterized test's name for a part: "eduni/xml-1.1" as "eduni_xml_1_1".
inline std::string XmlSuitePartName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  std::replace_if(
      name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) == 0; }, '_');
  return name;
}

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

inline std::string Text(const xmlChar* text) {
  return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

// Without namespace processing: "xml:base" is an attribute like the others.
inline void OnStart(void* context, const xmlChar* name, const xmlChar** atts) {
  auto* state = static_cast<CatalogueState*>(static_cast<xmlParserCtxtPtr>(context)->_private);
  std::map<std::string, std::string> attributes;
  for (int i = 0; atts != nullptr && atts[i] != nullptr; i += 2) attributes[Text(atts[i])] = Text(atts[i + 1]);
  const std::string element = Text(name);
  if (element == "TESTCASES") {
    state->bases.push_back(state->bases.back() + attributes["xml:base"]);
  } else if (element == "TEST") {
    state->tests.push_back(XmlSuiteTest{attributes["ID"], attributes["TYPE"],
                                        kXmlSuiteDir / (state->bases.back() + attributes["URI"]),
                                        attributes});
  }
}

inline void OnEnd(void* context, const xmlChar* name) {
  auto* state = static_cast<CatalogueState*>(static_cast<xmlParserCtxtPtr>(context)->_private);
  if (Text(name) == "TESTCASES") state->bases.pop_back();
}

}  // namespace xml_test_suite_detail

// Every TEST of a part's catalogue, in catalogue order, each file checked to
// be there; nothing when the part's folder is not in this source tree (see
// kXmlSuiteParts). A part that is there but whose catalogue cannot be read or
// parsed is a fault: its tests fail and the list is empty.
inline std::optional<std::vector<XmlSuiteTest>> ReadXmlSuiteCatalogue(const std::string& part) {
  if (!std::filesystem::is_directory(kXmlSuiteDir / part)) return std::nullopt;
  const std::filesystem::path catalogue = kXmlSuiteDir / part / "catalogue.xml";
  std::ifstream in(catalogue, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read the catalogue " << catalogue.string();
    return std::vector<XmlSuiteTest>();
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  xml_test_suite_detail::CatalogueState state;
  state.bases.back() = part + "/";
  PrepareXmlParser();
  xmlSAXHandler handler{};
  handler.startElement = xml_test_suite_detail::OnStart;
  handler.endElement = xml_test_suite_detail::OnEnd;
  xmlParserCtxtPtr parser = xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr);
  EXPECT_NE(parser, nullptr);
  if (parser == nullptr) return std::vector<XmlSuiteTest>();
  parser->_private = &state;
  xmlCtxtUseOptions(parser, XML_PARSE_NONET);
  const bool parsed =
      xmlParseChunk(parser, text.data(), static_cast<int>(text.size()), 1) == 0 &&
      parser->wellFormed != 0;
  const xmlError* const error = xmlCtxtGetLastError(parser);
  EXPECT_TRUE(parsed) << catalogue.string() << ": "
                      << (error != nullptr && error->message != nullptr ? error->message : "");
  xmlFreeParserCtxt(parser);
  if (!parsed) return std::vector<XmlSuiteTest>();
  for (const XmlSuiteTest& test : state.tests) {
    EXPECT_TRUE(std::filesystem::is_regular_file(test.file))
        << test.id << ": " << catalogue.string() << " lists " << test.file.string()
        << ", which is not there";
  }
  return state.tests;
}

// The tests of a part's catalogue, in catalogue order, or nothing when the
// part is not in this source tree. The catalogues were trimmed to the
// documents the reader is judged by, so each test must apply to it, and a
// part holds at least one.
inline std::optional<std::vector<XmlSuiteTest>> ReadXmlSuiteTestsForTheReader(
    const std::string& part) {
  std::optional<std::vector<XmlSuiteTest>> tests = ReadXmlSuiteCatalogue(part);
  if (!tests) return tests;
  for (const XmlSuiteTest& test : *tests) {
    EXPECT_TRUE(test.AppliesToTheReader())
        << test.id << " in " << part << " is not a test the reader is judged by";
  }
  std::erase_if(*tests, [](const XmlSuiteTest& test) { return !test.AppliesToTheReader(); });
  EXPECT_FALSE(tests->empty()) << "no tests for the reader in " << part;
  return tests;
}

}  // namespace quorvane

#endif  // QUORVANE_TESTING_XML_TEST_SUITE_H_
