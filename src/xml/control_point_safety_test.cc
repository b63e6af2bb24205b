#include <gtest/gtest.h>

#include <string>

#include "xml/control_point_reader.h"
#include "testing/entity_bomb.h"
#include "testing/scratch_directory.h"

namespace quorvane {
namespace {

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
// control point or an attribute if they were read.
TEST(ControlPointSafety, ExternalEntitiesAndDtdsAreNotRead) {
  ScratchDirectory scratch;
  const std::string leak_xml =
      scratch.Write("leak.xml", "<ControlPoint ID=\"leaked\"/>").generic_string();
  const std::string leak_dtd =
      scratch.Write("leak.dtd", "<!ATTLIST ControlPoint Leaked CDATA \"yes\">").generic_string();
  const std::string documents[] = {
      "<!DOCTYPE Export [<!ENTITY ext SYSTEM \"" + leak_xml + "\">]>"
      "<Export><ControlPoint ID=\"1\"/>&ext;</Export>",
      "<!DOCTYPE Export SYSTEM \"" + leak_dtd + "\"><Export><ControlPoint ID=\"1\"/></Export>",
      "<!DOCTYPE Export [<!ENTITY % ext SYSTEM \"" + leak_dtd + "\"> %ext;]>"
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
