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
  std::string Generate(const std::string& xml, const std::string& dat) {
    return GenerateDATFile(dir_.Write("export.xml", xml), dir_.Write("in.dat", dat), NewDat());
  }
  std::filesystem::path NewDat() const { return dir_.path() / "new.dat"; }

  ScratchDirectory dir_;
};

TEST_F(DatGeneratorTest, CarriesFieldsOverAndPlacesTheBlockAtTheFirstRecord) {
  const std::string xml = ExportXml({
      R"(ControlPointID="0101" NextDownCP="105")",
      R"(ControlPointID="102" NextDownCP="-1")",
      R"(ControlPointID="103")",
  });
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

TEST_F(DatGeneratorTest, FileWithoutCpRecordsIsCopiedWithCrLfAndGetsNoBlock) {
  const std::string report = Generate(ExportXml({R"(ControlPointID="5")"}), "T1\ncp 5\r\n CP 5");
  EXPECT_EQ(ScratchDirectory::Read(NewDat()), "T1\r\ncp 5\r\n CP 5\r\n");
  EXPECT_EQ(report,
            "The following CP IDs were added to DAT file:\r\n     5\r\n"
            "No CP IDs were removed from DAT file:");
}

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

TEST(ParseCPRecordTest, FieldsCutFromAShortLineAreBlank) {
  const CPRecord record = ParseCPRecord("CP");
  EXPECT_EQ(record.id, "      ");
  for (const std::string& field : record.carried_fields) EXPECT_EQ(field, "        ");
}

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

TEST_F(DatGeneratorTest, DuplicateRecordStopsWith1011AndLeavesAnExistingNewFileAlone) {
  dir_.Write("new.dat", "previous contents");
  const GenerationError error = CaptureError(
      [&] { Generate(ExportXml({R"(ControlPointID="1")"}), "CP     1\nCP 1.0\nCP     1\n"); });
  EXPECT_EQ(error.number(), 1011);
  EXPECT_EQ(error.description(), "Duplicate Entry for CP ID found in DAT file:      1");
  EXPECT_EQ(ScratchDirectory::Read(NewDat()), "previous contents");
}

TEST_F(DatGeneratorTest, UnreadableInputIsAFileSystemErrorAndNothingIsWritten) {
  const auto xml = dir_.Write("export.xml", ExportXml({R"(ControlPointID="1")"}));
  const auto missing = dir_.path() / "missing.dat";
  const GenerationError error = CaptureError([&] { GenerateDATFile(xml, missing, NewDat()); });
  EXPECT_EQ(error.number(), kErrorFileSystem);
  EXPECT_EQ(error.description(),
            "Cannot open the existing .DAT file '" + missing.string() + "': No such file or directory");
  EXPECT_FALSE(std::filesystem::exists(NewDat()));
}

TEST_F(DatGeneratorTest, FullDiskIsAnErrorNotASuccess) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  const auto xml = dir_.Write("export.xml", ExportXml({R"(ControlPointID="1")"}));
  const auto dat = dir_.Write("in.dat", "CP     1\n");
  const GenerationError error = CaptureError([&] { GenerateDATFile(xml, dat, "/dev/full"); });
  EXPECT_EQ(error.number(), kErrorFileSystem);
  EXPECT_EQ(error.description(),
            "Cannot write the new .DAT file '/dev/full': No space left on device");
}

}  // namespace
}  // namespace quorvane
