#include "xml/control_point_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "testing/scratch_directory.h"

namespace quorvane {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

class ControlPointReaderTest : public testing::Test {
 protected:
  ControlPointDocument Load(std::string_view bytes) {
    return LoadControlPoints(scratch_.Write("export.xml", bytes));
  }
  ScratchDirectory scratch_;
};

TEST_F(ControlPointReaderTest, ReturnsEveryControlPointAtAnyDepthInDocumentOrder) {
  const ControlPointDocument document = Load(
      "<?xml version=\"1.0\"?>\n"
      "<Export xmlns:x=\"urn:other\">\n"
      "  <ControlPoint ID=\"1\">\n"
      "    <ControlPoint ID=\"2\"><Group><ControlPoint ID=\"3\"/></Group></ControlPoint>\n"
      "  </ControlPoint>\n"
      "  <controlpoint ID=\"lower\"/><CONTROLPOINT ID=\"upper\"/>\n"
      "  <x:ControlPoint ID=\"prefixed\"/><ControlPoints ID=\"plural\"/>\n"
      "  <Deep><Deeper><Deepest><ControlPoint ID=\"4\"/></Deepest></Deeper></Deep>\n"
      "</Export>\n");
  ASSERT_EQ(document.failure, "");
  std::vector<std::string> ids;
  for (const ControlPointElement& element : document.control_points) {
    ids.push_back(GetNodeAttributeValueByAttName(element, "ID"));
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3", "4"}));
}

// The table keeps only chosen attributes, each as the look-up by name finds
// it in the fully loaded element: first of its name in any letter case,
// defaults from the document type included, non-ASCII look-alikes not.
TEST_F(ControlPointReaderTest, TableHoldsWhatTheLookUpByNameFinds) {
  const std::string bytes =
      "<!DOCTYPE Export [<!ATTLIST ControlPoint Multiplier CDATA \"1.5\">]>\n"
      "<Export>\n"
      "  <ControlPoint controlpointID=\"a7\" ControlPointID=\"second\" NextDownCP=\"\xC3\xA9t\xC3\xA9\"/>\n"
      "  <ControlPoint ControlPoint\xC4\xB0" "D=\"dotted\" CONTROLPOINTID=\"9\" Multiplier=\"2\"/>\n"
      "  <ControlPoint Other=\"x\"/>\n"
      "</Export>\n";
  const std::filesystem::path path = scratch_.Write("export.xml", bytes);
  const std::vector<std::string> names = {"ControlPointID", "NextDownCP", "Multiplier"};
  ControlPointTableDocument table{ControlPointTable(names), {}};
  LoadControlPointTable(path, table);
  const ControlPointDocument elements = LoadControlPoints(path);
  ASSERT_EQ(table.failure, "");
  ASSERT_EQ(table.table.size(), elements.control_points.size());
  for (std::size_t point = 0; point < table.table.size(); ++point) {
    for (std::size_t k = 0; k < names.size(); ++k) {
      EXPECT_EQ(table.table.Value(point, k),
                GetNodeAttributeValueByAttName(elements.control_points[point], names[k]))
          << "point " << point << ", " << names[k];
    }
  }
  EXPECT_EQ(table.table.Value(0, 0), "a7");
  EXPECT_EQ(table.table.Value(0, 1), "\xE9t\xE9");
  EXPECT_EQ(table.table.Value(1, 0), "9");
  EXPECT_EQ(table.table.Value(2, 2), "1.5");
}

TEST_F(ControlPointReaderTest, KeepsAttributesAsTheParserGivesThem) {
  const ControlPointDocument document = Load(
      "<!DOCTYPE Export [\n"
      "  <!ATTLIST ControlPoint Kind CDATA \"gauge\" ID CDATA \"unused default\">\n"
      "  <!ENTITY river \"Ouse\">\n"
      "]>\n"
      "<Export><ControlPoint ID=\"  7 \" x:Note='a&amp;b&#x20AC;&river;' "
      "controlpointid=\"lower\" Name=\"tab\there\"/></Export>");
  ASSERT_EQ(document.failure, "");
  ASSERT_EQ(document.control_points.size(), 1u);
  // Document order and raw names, values untrimmed, references replaced,
  // whitespace normalised as XML requires, declared defaults last.
  EXPECT_EQ(document.control_points[0].attributes,
            (Attributes{{"ID", "  7 "},
                        {"x:Note", "a&b\x80Ouse"},
                        {"controlpointid", "lower"},
                        {"Name", "tab here"},
                        {"Kind", "gauge"}}));
}

TEST_F(ControlPointReaderTest, ElementWithFortyThousandAttributes) {
  std::string text = "<ControlPoint";
  for (int i = 0; i < 40000; ++i) {
    text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  }
  text += "/>";
  const ControlPointDocument document = Load(text);
  ASSERT_EQ(document.failure, "");
  ASSERT_EQ(document.control_points.size(), 1u);
  const ControlPointElement& element = document.control_points[0];
  ASSERT_EQ(element.attributes.size(), 40000u);
  EXPECT_EQ(element.attributes[32768], (std::pair<std::string, std::string>{"a32768", "32768"}));
  EXPECT_EQ(GetNodeAttributeValueByAttName(element, "A39999"), "39999");
}

struct LookupCase {
  const char* label;
  Attributes attributes;
  std::string name;
  std::string expected;
};

class ControlPointAttributeLookupTest : public testing::TestWithParam<LookupCase> {};

TEST_P(ControlPointAttributeLookupTest, FindsFirstNameEqualIgnoringCase) {
  const LookupCase& c = GetParam();
  EXPECT_EQ(GetNodeAttributeValueByAttName(ControlPointElement{c.attributes}, c.name),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ControlPointAttributeLookupTest,
    testing::Values(
        LookupCase{"LowerCaseName",
                   {{"Kind", "a"}, {"controlpointid", "17"}},
                   "ControlPointID",
                   "17"},
        LookupCase{"FirstOfCaseVariantsWins",
                   {{"ControlPointID", "first"}, {"CONTROLPOINTID", "second"}},
                   "controlpointid",
                   "first"},
        LookupCase{"PrefixIsPartOfTheName", {{"x:ControlPointID", "9"}}, "ControlPointID", ""},
        LookupCase{"WholeNameMustMatch", {{"ControlPointIDs", "9"}}, "ControlPointID", ""},
        LookupCase{"AccentedLettersIgnoreCase", {{"R\xC9" "F", "r"}}, "r\xE9" "f", "r"},
        LookupCase{"ValueReturnedAsStored", {{"Name", " Weir \x80 "}}, "NAME", " Weir \x80 "},
        LookupCase{"Missing", {{"Kind", "a"}}, "ControlPointID", ""},
        LookupCase{"NoAttributes", {}, "ControlPointID", ""}),
    [](const testing::TestParamInfo<LookupCase>& info) { return info.param.label; });

struct FailureCase {
  const char* label;
  std::string bytes;
  std::string failure;
};

class ControlPointFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(ControlPointFailureTest, GivesNoElementsAndSaysWhy) {
  ScratchDirectory scratch;
  const ControlPointDocument document =
      LoadControlPoints(scratch.Write("export.xml", GetParam().bytes));
  EXPECT_EQ(document.failure, GetParam().failure);
  EXPECT_TRUE(document.control_points.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ControlPointFailureTest,
    testing::Values(
        FailureCase{"MismatchedTagAfterControlPoints",
                    "<Export>\n  <ControlPoint ID=\"1\"/>\n  <Oops></Export>",
                    "is not well-formed (line 3, column 11: mismatched tag)"},
        FailureCase{"Truncated", "<Export><ControlPoint ID=\"1\"/>",
                    "is not well-formed (line 1, column 31: no element found)"},
        FailureCase{"EmptyFile", "", "is not well-formed (line 1, column 1: no element found)"},
        FailureCase{"UnsupportedEncoding",
                    "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><ControlPoint/>",
                    "declares the encoding 'Shift_JIS', which is not supported"},
        FailureCase{"NoControlPoints", "<Export><Reach ID=\"1\"/></Export>", ""}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.label; });

TEST(ControlPointReaderFile, MissingOrUnreadableFileSaysWhy) {
  ScratchDirectory scratch;
  const ControlPointDocument missing = LoadControlPoints(scratch.path() / "absent.xml");
  EXPECT_EQ(missing.failure, "could not be read: No such file or directory");
  EXPECT_TRUE(missing.control_points.empty());

  // A directory opens on some systems and then fails to read: either way the
  // system's reason is given.
  const ControlPointDocument directory = LoadControlPoints(scratch.path());
  EXPECT_EQ(directory.failure.rfind("could not be read: ", 0), 0u) << directory.failure;
  EXPECT_GT(directory.failure.size(), std::string("could not be read: ").size());
}

}  // namespace
}  // namespace quorvane
