/*
 * Runs the whole .DIS generation on small files in a scratch directory and checks the new file,
 * the change report and the errors. A test hands its export and existing file as text to the
 * fixture, which writes both as inputs and generates to a path that nothing else creates. Tests of
 * failures capture the GenerationError, and most then check that the new path still does not
 * exist, so an error cannot leave a partial file behind.
 */
#include "generate/dis_generator.h"

#include <gtest/gtest.h>

#include "testing/generation_fixture.h"

namespace quorvane {
namespace {

class DisGeneratorTest : public testing::Test {
 protected:
  // Goes through the overload that takes an export path, so loading the export is tested too;
  // returns the change report.
  std::string Generate(const std::string& xml, const std::string& dis) {
    return GenerateDISFile(dir_.Write("export.xml", xml), dir_.Write("in.dis", dis), NewDis());
  }
  std::filesystem::path NewDis() const { return dir_.path() / "new.dis"; }

  ScratchDirectory dir_;
};

// Identifier 101 is in both files, so the report leaves it out; 102 and 103 are only in the
// export, 104 only in the old file.
TEST_F(DisGeneratorTest, ReplacesWpRecordsWithExportValuesInPlaceOfTheFirst) {
  // Values are rounded to one decimal, the multiplier to two: 30.06 gives 30.1 and 2.675 gives
  // 2.68. A zero before the point is dropped (0.5 gives .5), text such as "x y" is kept, and a
  // missing or empty attribute leaves its columns blank. 123456.8 fills all 8 columns and so
  // touches the identifier.
  const std::string xml = ExportXml({
      R"(ControlPointID="101" DrainageArea="12.34" CurveNumber="75" MeanPrecip="30.06" Multiplier="1")",
      R"(ControlPointID="102" DrainageArea="0" CurveNumber="80" MeanPrecip="0.5")",
      R"(ControlPointID="0103" DrainageArea="123456.78" CurveNumber="x y" MeanPrecip="" Multiplier="2.675")",
  });
  // Mixes LF, CR LF and an unended last line, all of which come out with CR LF. Only lines
  // starting with exactly "WP" are records, so the lower-case and the indented line are carried
  // over.
  const std::string dis =
      "ID header\n"
      "WP   101     9.9     9.9     9.9    9.99\r\n"
      "wp lower-case line\n"
      " WP indented line\n"
      "WP   104     1.0     1.0     1.0    1.00\n"
      "ZZ last line without end";
  const std::string report = Generate(xml, dis);

  EXPECT_EQ(ScratchDirectory::Read(NewDis()), CrLfLines({
                                                  "ID header",
                                                  "WP   101    12.3    75.0    30.1    1.00",
                                                  "WP   102      .0    80.0      .5        ",
                                                  "WP   103123456.8     x y            2.68",
                                                  "wp lower-case line",
                                                  " WP indented line",
                                                  "ZZ last line without end",
                                              }));
  EXPECT_EQ(report,
            "The following CP IDs were added to DIS file:\r\n   102\r\n   103\r\n"
            "The following CP IDs were removed from DIS file:\r\n   104\r\n");
}

TEST_F(DisGeneratorTest, FileWithoutWpRecordsStopsWith1012) {
  const GenerationError error = CaptureError(
      [&] { Generate(ExportXml({R"(ControlPointID="7")", R"(ControlPointID="8")"}), "a\nb\r\n\nc"); });
  EXPECT_EQ(error.number(), 1012);
  EXPECT_EQ(error.description(),
            "No WP records found in DIS file: " + (dir_.path() / "in.dis").string());
  EXPECT_FALSE(std::filesystem::exists(NewDis()));
}

TEST_F(DisGeneratorTest, ValuesThatDoNotFitStopWith1013) {
  // When several values do not fit, the first in block order is named, then the leftmost: point
  // 1's curve number comes before point 2's drainage area, and an identifier before the multiplier
  // of its own record. The curve number with the CR is just 8 wide, so only its line break is at
  // fault.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{R"(ControlPointID="1" DrainageArea="1234567.89")"},
       "The drainage area '1234567.9' of the WP record of control point      1 is 9 characters "
       "wide, wider than its 8 columns"},
      {{R"(ControlPointID="1" CurveNumber="a&#13;b")", R"(ControlPointID="2" DrainageArea="1e9")"},
       "The curve number '     a\\rb' of the WP record of control point      1 holds a line break, "
       "which would split the record"},
      {{R"(ControlPointID="1")", R"(ControlPointID="1234567" Multiplier="123456789")"},
       "The identifier '1234567' of the WP record of control point 1234567 is 7 characters wide, "
       "wider than its 6 columns"},
      {{R"(ControlPointID="1" MeanPrecip="1" Multiplier="123456")"},
       "The multiplier '123456.00' of the WP record of control point      1 is 9 characters wide, "
       "wider than its 8 columns"},
  };
  for (const auto& [control_points, description] : cases) {
    const GenerationError error =
        CaptureError([&] { Generate(ExportXml(control_points), "WP     1\n"); });
    EXPECT_EQ(error.number(), 1013);
    EXPECT_EQ(error.description(), description);
    EXPECT_FALSE(std::filesystem::exists(NewDis()));
  }
}

// Columns 3-8 of a line holding just "WP" are empty and normalize to six blanks, which the report
// lists as a removed identifier.
TEST_F(DisGeneratorTest, BareWpLineIsARecordWithABlankIdentifier) {
  const std::string report =
      Generate(ExportXml({R"(ControlPointID="5")"}), "WP     5\nWP\n");
  EXPECT_EQ(ScratchDirectory::Read(NewDis()), CrLfLines({"WP     5                                "}));
  EXPECT_EQ(report,
            "No CP IDs were added to DIS file:\r\n"
            "The following CP IDs were removed from DIS file:\r\n      \r\n");
}

// 12.5 rounds to 13 as an identifier, so it collides with the second point although the two
// attributes differ as text.
TEST_F(DisGeneratorTest, DuplicateExportIdentifierStopsWith1005BeforeAnyFileIsTouched) {
  const GenerationError error = CaptureError([&] {
    Generate(ExportXml({R"(ControlPointID="12.5")", R"(ControlPointID="13")"}), "WP    13\n");
  });
  EXPECT_EQ(error.number(), 1005);
  EXPECT_EQ(error.description(), "Duplicate Entry for CP ID found in GIS records:     13");
  EXPECT_FALSE(std::filesystem::exists(NewDis()));
}

// 9 and 0009 both normalize to 9: duplicates are found on the normalized form, not on the text in
// the file.
TEST_F(DisGeneratorTest, DuplicateWpIdentifierStopsWith1011BeforeTheNewFileIsOpened) {
  const GenerationError error = CaptureError([&] {
    Generate(ExportXml({R"(ControlPointID="1")"}), "WP     9\nWP  0009\nWP    10\n");
  });
  EXPECT_EQ(error.number(), 1011);
  EXPECT_EQ(error.description(), "Duplicate Entry for CP ID found in DIS file:      9");
  EXPECT_FALSE(std::filesystem::exists(NewDis()));
}

// Element names are matched with letter case, so `controlpoint` does not count as a control point.
TEST_F(DisGeneratorTest, ExportWithoutControlPointsStopsWithError9) {
  const GenerationError error =
      CaptureError([&] { Generate("<Export><controlpoint ControlPointID='1'/></Export>", "WP"); });
  EXPECT_EQ(error.number(), kErrorNoControlPoints);
  EXPECT_NE(error.description().find("has no ControlPoint elements"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(NewDis()));
}

TEST_F(DisGeneratorTest, NewPathNamingAnInputIsRefusedBeforeAnythingIsWritten) {
  const std::string dis = "WP     1\n";
  const auto xml = dir_.Write("export.xml", ExportXml({R"(ControlPointID="1")"}));
  const auto in_dis = dir_.Write("in.dis", dis);
  for (const auto& target : {in_dis, xml}) {
    const GenerationError error = CaptureError([&] { GenerateDISFile(xml, in_dis, target); });
    EXPECT_EQ(error.number(), kErrorPathClash);
    EXPECT_NE(error.description().find("'" + target.string() + "'"), std::string::npos);
  }
  EXPECT_EQ(ScratchDirectory::Read(in_dis), dis);
}

}  // namespace
}  // namespace quorvane
