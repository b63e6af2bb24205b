/*
 * Tests the .DAT generator mostly from end to end: an export and an existing file are written to a
 * scratch directory, the generator runs, and the new file, the report or the error is compared
 * whole. The failure tests put known contents in the new file, or leave it missing, to show that a
 * stopped run does not touch it. Two plain tests check the downstream field and the parsing of a
 * short record directly.
 */
#include "generate/dat_generator.h"

#include <gtest/gtest.h>

#include "testing/generation_fixture.h"

namespace quorvane {
namespace {

// A full CP record, eight columns a field after type and identifier:
// identifier 101, downstream 102, fields 4 to 11, then text beyond column 80.
const std::string kRecord101 = std::string("CP") + "   101" + "     102" + "     1.5" +
                               " 0.00012" + "  ABC  D" + "       3" + "      0 " + "     1.5" +
                               "   2.666" + "  X    Y" + "EXTRA BEYOND 80";

class DatGeneratorTest : public testing::Test {
 protected:
  // Goes through the overload that takes paths, so loading the XML is part of what is tested.
  std::string Generate(const std::string& xml, const std::string& dat) {
    return GenerateDATFile(dir_.Write("export.xml", xml), dir_.Write("in.dat", dat), NewDat());
  }
  // Only names the file. A test that needs it to exist beforehand writes "new.dat" itself.
  std::filesystem::path NewDat() const { return dir_.path() / "new.dat"; }

  // GoogleTest makes a new fixture object for each test, so each one has its own ScratchDirectory
  // object.
  ScratchDirectory dir_;
};

// Identifier "0101" normalizes to "   101" and so finds its record. There the downstream 102 gives
// way to the export's 105, " 0.00012" is rounded to "  0.0001", the 0 of field 8 turns blank, and
// the text beyond column 80 is dropped. Point 102 has no old record and ends at column 16. Record
// 103 has only field 4, so its other seven fields become 56 spaces.
TEST_F(DatGeneratorTest, CarriesFieldsOverAndPlacesTheBlockAtTheFirstRecord) {
  const std::string xml = ExportXml({
      R"(ControlPointID="0101" NextDownCP="105")",
      R"(ControlPointID="102" NextDownCP="-1")",
      R"(ControlPointID="103")",
  });
  // Line ends are mixed on purpose, as the new file must have CR LF throughout. The lower-case and
  // the indented line are not CP records and must be copied, behind the new block.
  const std::string dat = "T1 title\n" + kRecord101 + "\r\n" +
                          "cp lower case\n"
                          " CP indented\n"
                          "CP   103     101   2\n"
                          "KK between\n"
                          "CP   104\n";
  const std::string report = Generate(xml, dat);

  EXPECT_EQ(ScratchDirectory::Read(NewDat()),
            CrLfLines({
                "T1 title",
                std::string("CP") + "   101" + "     105" + "     1.5" + "  0.0001" + "  ABC  D" +
                    "       3" + "        " + "    1.50" + "    2.67" + "  X    Y",
                "CP   102     OUT",
                "CP   103     OUT     2.0" + std::string(56, ' '),
                "cp lower case",
                " CP indented",
                "KK between",
            }));
  EXPECT_EQ(report,
            "The following CP IDs were added to DAT file:\r\n   102\r\n"
            "The following CP IDs were removed from DAT file:\r\n   104\r\n");
}

TEST_F(DatGeneratorTest, FileWithoutCpRecordsStopsWith1012AndLeavesTheNewFileAlone) {
  dir_.Write("new.dat", "previous contents");
  // The first file has only lines that resemble CP records, the second is empty.
  for (const std::string dat : {"T1\ncp 5\r\n CP 5", ""}) {
    const GenerationError error =
        CaptureError([&] { Generate(ExportXml({R"(ControlPointID="5")"}), dat); });
    EXPECT_EQ(error.number(), 1012);
    EXPECT_EQ(error.description(),
              "No CP records found in DAT file: " + (dir_.path() / "in.dat").string());
    EXPECT_EQ(ScratchDirectory::Read(NewDat()), "previous contents");
  }
}

// A value wider than its columns would shift every later column of the
// record; a line break would split it. The first such field of the block
// stops the run before the new file is opened.
TEST_F(DatGeneratorTest, FieldsThatDoNotFitStopWith1013BeforeTheNewFileIsOpened) {
  struct Case {
    std::vector<std::string> control_points;
    std::string dat;
    std::string description;
  };
  // The last piece fills columns 41-48, which is field 7. Written as a whole number, 1e9 is
  // 1000000000, ten characters for eight columns.
  const std::string wide_fields = std::string("CP     1") + "        " + "99999999" + "  0.5   " +
                                  "        " + "1e9     ";
  // Messages show the normalized value: 1699999999.5 is rounded up to 1700000000. The value with
  // &#10; comes to exactly eight characters once padded, so only the check for line breaks can
  // reject it. In the fourth case, control point 2 comes first in the export, so its field 8
  // (column 49) is reported although the record of 1 stands earlier in the file. In the last,
  // point 1 has a wide downstream field and a wide carried one, and the downstream field is
  // further left.
  const std::vector<Case> cases = {
      {{R"(ControlPointID="1234567")"},
       "CP     1\n",
       "The identifier '1234567' of the CP record of control point 1234567 is 7 characters wide, "
       "wider than its 6 columns"},
      {{R"(ControlPointID="1" NextDownCP="1699999999.5")"},
       "CP     1\n",
       "The downstream control point '1700000000' of the CP record of control point      1 is 10 "
       "characters wide, wider than its 8 columns"},
      {{R"(ControlPointID="1" NextDownCP="2&#10;3")"},
       "CP     1\n",
       "The downstream control point '     2\\n3' of the CP record of control point      1 holds a "
       "line break, which would split the record"},
      // Carried fields: the first in block order, left to right, counts,
      // and a too-wide record that no control point takes does not.
      {{R"(ControlPointID="2")", R"(ControlPointID="1")"},
       "CP     3        99999999\n" + wide_fields + "\nCP     2" + std::string(40, ' ') + "1e9\n",
       "The field 8 '1000000000' of the CP record of control point      2 is 10 characters wide, "
       "wider than its 8 columns"},
      {{R"(ControlPointID="1" NextDownCP="123456789")", R"(ControlPointID="2")"},
       wide_fields + "\n",
       "The downstream control point '123456789' of the CP record of control point      1 is 9 "
       "characters wide, wider than its 8 columns"},
  };
  // Written once for all cases: each must leave it unchanged, or the check in the loop fails.
  dir_.Write("new.dat", "previous contents");
  for (const Case& c : cases) {
    const GenerationError error = CaptureError([&] { Generate(ExportXml(c.control_points), c.dat); });
    EXPECT_EQ(error.number(), 1013);
    EXPECT_EQ(error.description(), c.description);
    EXPECT_EQ(ScratchDirectory::Read(NewDat()), "previous contents");
  }
}

// The outlet is decided after rounding: 0.4 becomes 0, whose whole form is empty, and -1.4 becomes
// -1, while -1.5 goes to -2 and is an ordinary value. Text such as "A7" is only padded, and nine
// digits are kept uncut, so that the misfit can be noticed later.
TEST(DownstreamFieldTest, OutletAndOrdinaryValues) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "     OUT"},        {"-1", "     OUT"},   {" -1.0 ", "     OUT"},
      {"0", "     OUT"},       {"   ", "     OUT"},  {"0.4", "     OUT"},
      {"-1.4", "     OUT"},    {"-1.5", "      -2"}, {"12.5", "      13"},
      {"A7", "      A7"},      {"123456789", "123456789"},
  };
  for (const auto& [value, field] : cases) {
    EXPECT_EQ(DownstreamField(value), field) << "NextDownCP '" << value << "'";
  }
}

// The line ends after the record type, yet the identifier must still have six columns and each
// carried field eight.
TEST(ParseCPRecordTest, FieldsCutFromAShortLineAreBlank) {
  const CPRecord record = ParseCPRecord("CP");
  EXPECT_EQ(record.id, "      ");
  for (const std::string& field : record.carried_fields) EXPECT_EQ(field, "        ");
}

// The one old record matches no control point, so nothing is carried over and the new record stops
// at column 16.
TEST_F(DatGeneratorTest, MissingNewFileIsCreated) {
  ASSERT_FALSE(std::filesystem::exists(NewDat()));
  Generate(ExportXml({R"(ControlPointID="1")"}), "CP     2\n");
  EXPECT_EQ(ScratchDirectory::Read(NewDat()), "CP     1     OUT\r\n");
}

TEST_F(DatGeneratorTest, DuplicateExportIdentifierStopsWith1001BeforeAnyFileIsTouched) {
  const auto xml = dir_.Write("export.xml", ExportXml({R"(ControlPointID="a7")", R"(ControlPointID="A7")"}));
  // The existing file does not even exist: the export is checked first.
  const GenerationError error =
      CaptureError([&] { GenerateDATFile(xml, dir_.path() / "absent.dat", NewDat()); });
  EXPECT_EQ(error.number(), 1001);
  EXPECT_EQ(error.description(), "Duplicate Entry for CP ID found in GIS records:     A7");
  EXPECT_FALSE(std::filesystem::exists(NewDat()));
}

// The last line repeats the first, so reading the records must fail. The message gives the
// identifier in its six-column form.
TEST_F(DatGeneratorTest, DuplicateRecordStopsWith1011AndLeavesAnExistingNewFileAlone) {
  dir_.Write("new.dat", "previous contents");
  const GenerationError error = CaptureError(
      [&] { Generate(ExportXml({R"(ControlPointID="1")"}), "CP     1\nCP 1.0\nCP     1\n"); });
  EXPECT_EQ(error.number(), 1011);
  EXPECT_EQ(error.description(), "Duplicate Entry for CP ID found in DAT file:      1");
  EXPECT_EQ(ScratchDirectory::Read(NewDat()), "previous contents");
}

// Calls the generator directly, because Generate would create the existing file. The export is
// valid, so the run gets as far as opening the .DAT file, and the message must name that file's
// role and path.
TEST_F(DatGeneratorTest, UnreadableInputIsAFileSystemErrorAndNothingIsWritten) {
  const auto xml = dir_.Write("export.xml", ExportXml({R"(ControlPointID="1")"}));
  const auto missing = dir_.path() / "missing.dat";
  const GenerationError error = CaptureError([&] { GenerateDATFile(xml, missing, NewDat()); });
  EXPECT_EQ(error.number(), kErrorFileSystem);
  EXPECT_EQ(error.description(),
            "Cannot open the existing .DAT file '" + missing.string() + "': No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(NewDat()));
}

}  // namespace
}  // namespace quorvane
