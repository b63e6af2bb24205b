#include <gtest/gtest.h>

#include <string>

#include "xml/control_point_reader.h"
#include "testing/entity_bomb.h"
#include "testing/scratch_directory.h"

namespace quorvane {
namespace {

const std::string kStandalone = "<?xml version=\"1.0\" standalone=\"yes\"?>";

TEST(ControlPointSafety, BillionLaughsInContentOrAttributeFails) {
  ScratchDirectory scratch;
  for (const char* body : {"<Export><ControlPoint ID=\"1\"/>&lol10;</Export>",
                           "<Export><ControlPoint ID=\"&lol10;\"/></Export>"}) {
    const ControlPointDocument document =
        LoadControlPoints(scratch.Write("laughs.xml", BillionLaughsDeclarations() + body));
    EXPECT_NE(document.failure.find("amplification"), std::string::npos)
        << body << ": " << document.failure;
    EXPECT_TRUE(document.control_points.empty()) << body;
  }
}

// Each document refers, by absolute path, to local files that would add a
// control point or an attribute if they were read. (A document that refers
// to an external DTD or parameter entity loads only when standalone.)
TEST(ControlPointSafety, ExternalEntitiesAndDtdsAreNotRead) {
  ScratchDirectory scratch;
  const std::string leak_xml =
      scratch.Write("leak.xml", "<ControlPoint ID=\"leaked\"/>").generic_string();
  const std::string leak_dtd =
      scratch.Write("leak.dtd", "<!ATTLIST ControlPoint Leaked CDATA \"yes\">").generic_string();
  const std::string documents[] = {
      "<!DOCTYPE Export [<!ENTITY ext SYSTEM \"" + leak_xml + "\">]>"
      "<Export><ControlPoint ID=\"1\"/>&ext;</Export>",
      kStandalone + "<!DOCTYPE Export SYSTEM \"" + leak_dtd +
          "\"><Export><ControlPoint ID=\"1\"/></Export>",
      kStandalone + "<!DOCTYPE Export [<!ENTITY % ext SYSTEM \"" + leak_dtd + "\"> %ext;]>"
      "<Export><ControlPoint ID=\"1\"/></Export>",
  };
  for (const std::string& text : documents) {
    const ControlPointDocument document = LoadControlPoints(scratch.Write("export.xml", text));
    EXPECT_EQ(document.failure, "") << text;
    ASSERT_EQ(document.control_points.size(), 1u) << text;
    EXPECT_EQ(document.control_points[0].attributes,
              (std::vector<std::pair<std::string, std::string>>{{"ID", "1"}}))
        << text;
  }

  // In an attribute value an external entity is an error, never a read.
  const ControlPointDocument in_value = LoadControlPoints(scratch.Write(
      "export.xml", "<!DOCTYPE Export [<!ENTITY ext SYSTEM \"" + leak_xml + "\">]>"
                    "<Export><ControlPoint ID=\"&ext;\"/></Export>"));
  EXPECT_NE(in_value.failure.find("is not well-formed"), std::string::npos) << in_value.failure;
}

struct StandaloneCase {
  const char* label;
  std::string prolog;       // before <Export>
  std::string failure;      // how the failure begins; empty when the document loads
  std::string next_down;    // the control point's NextDownCP when it loads
};

class ControlPointStandaloneTest : public testing::TestWithParam<StandaloneCase> {};

// An entity declared in a DTD or parameter entity that is never read would be
// skipped inside an attribute value without a word, so a document that needs
// one is refused unless it declares that it needs nothing from outside.
TEST_P(ControlPointStandaloneTest, RefusesWhatCouldHideASkippedEntity) {
  ScratchDirectory scratch;
  const ControlPointDocument document = LoadControlPoints(scratch.Write(
      "export.xml", GetParam().prolog +
                        "<Export><ControlPoint ControlPointID=\"CP1\" NextDownCP=\"&down;\"/></Export>"));
  if (GetParam().failure.empty()) {
    ASSERT_EQ(document.failure, "");
    ASSERT_EQ(document.control_points.size(), 1u);
    EXPECT_EQ(GetNodeAttributeValueByAttName(document.control_points[0], "NextDownCP"),
              GetParam().next_down);
    return;
  }
  EXPECT_EQ(document.failure.rfind(GetParam().failure, 0), 0u) << document.failure;
  EXPECT_TRUE(document.control_points.empty());
  if (GetParam().failure.rfind("is not standalone", 0) == 0) {
    // The description says how to mend the file.
    EXPECT_NE(document.failure.find("remove the SYSTEM or PUBLIC identifier from its DOCTYPE and "
                                    "every %name; reference, or declare standalone=\"yes\""),
              std::string::npos)
        << document.failure;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ControlPointStandaloneTest,
    testing::Values(
        StandaloneCase{"ExternalDtd", "<!DOCTYPE Export SYSTEM \"defs.dtd\">",
                       "is not standalone (line 1, column 25): ", ""},
        StandaloneCase{"PublicExternalDtd", "<!DOCTYPE Export PUBLIC \"-//Q//D\" \"defs.dtd\">",
                       "is not standalone (line 1, column 35): ", ""},
        // The entity is declared here, but the external subset read first
        // could have declared it otherwise.
        StandaloneCase{"ExternalDtdAndInternalSubset",
                       "<!DOCTYPE Export SYSTEM \"defs.dtd\" [<!ENTITY down \"CP2\">]>",
                       "is not standalone (line 1, column 25): ", ""},
        StandaloneCase{"ExternalDtdDeclaredNotStandalone",
                       "<?xml version=\"1.0\" standalone=\"no\"?>\n"
                       "<!DOCTYPE Export SYSTEM \"defs.dtd\">",
                       "is not standalone (line 2, column 25): ", ""},
        StandaloneCase{"ParameterEntityReference",
                       "<!DOCTYPE Export [<!ENTITY % p \"<!ENTITY down 'CP2'>\">\n %p;]>",
                       "is not standalone (line 2, column 2): ", ""},
        // Standalone: an entity from outside is then undeclared, which the
        // parser reports.
        StandaloneCase{"StandaloneExternalDtd", kStandalone + "<!DOCTYPE Export SYSTEM \"defs.dtd\">",
                       "is not well-formed (line 1, column 82: undefined entity)", ""},
        StandaloneCase{"StandaloneExternalDtdAndInternalSubset",
                       kStandalone + "<!DOCTYPE Export SYSTEM \"defs.dtd\" [<!ENTITY down \"CP2\">]>",
                       "", "CP2"},
        StandaloneCase{"InternalSubsetOnly", "<!DOCTYPE Export [<!ENTITY down \"CP2\">]>", "", "CP2"},
        // Declared but never referred to: nothing is missing.
        StandaloneCase{"UnusedExternalParameterEntity",
                       "<!DOCTYPE Export [<!ENTITY % p SYSTEM \"p.dtd\"><!ENTITY down \"CP2\">]>", "",
                       "CP2"}),
    [](const testing::TestParamInfo<StandaloneCase>& info) { return info.param.label; });

// A value far larger than one read of the file arrives whole. (How long such
// tokens take to load is measured by the benchmarks.)
TEST(ControlPointSafety, ValueSpanningManyReadsArrivesWhole) {
  ScratchDirectory scratch;
  const std::string value(3 * 1024 * 1024 + 7, 'v');
  const ControlPointDocument document = LoadControlPoints(scratch.Write(
      "long.xml", "<Export><!--" + std::string(1 << 20, 'c') + "--><ControlPoint ID=\"" + value +
                      "\"/></Export>"));
  ASSERT_EQ(document.failure, "");
  ASSERT_EQ(document.control_points.size(), 1u);
  EXPECT_EQ(GetNodeAttributeValueByAttName(document.control_points[0], "id"), value);
}

}  // namespace
}  // namespace quorvane
