#include "generate/record_file_generator.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "generate/existing_records.h"
#include "generate/export_points.h"
#include "io/native_file.h"
#include "testing/generation_fixture.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// One generator's step on scratch files: the export and the existing file of
// `kind` give the new file and its report, or stop with an error.
struct StepCase {
  const char* name;
  const RecordFileKind* kind;
  std::string xml;
  std::optional<std::string> existing;  // missing when empty
  std::string new_file;
  std::string report;
  int error = 0;
  // "{in}" stands for the existing file's path.
  std::string description = "";
};

void PrintTo(const StepCase& test, std::ostream* out) { *out << test.name; }

class StepTest : public testing::TestWithParam<StepCase> {};

TEST_P(StepTest, WritesTheExpectedFileOrStops) {
  const StepCase& test = GetParam();
  ScratchDirectory dir;
  const fs::path xml = dir.Write("export.xml", test.xml);
  const fs::path in = test.existing ? dir.Write("in", *test.existing) : dir.path() / "in";
  const fs::path out = dir.path() / "new";
  try {
    ExportPoints points = LoadExport(RealFileSystem(), xml);
    const ExistingRecords existing = ReadExistingRecords(RealFileSystem(), *test.kind, in);
    GeneratedFile generated = GenerateRecordFile(*test.kind, points, existing, out, RealFileSystem());
    // Complete, but the caller puts it in place.
    EXPECT_FALSE(fs::exists(out));
    generated.writer->Commit();
    EXPECT_EQ(test.error, 0) << "the step did not stop";
    EXPECT_EQ(ScratchDirectory::Read(out), test.new_file);
    EXPECT_EQ(generated.report, test.report);
  } catch (const GenerationError& error) {
    std::string description = test.description;
    if (const auto at = description.find("{in}"); at != std::string::npos) {
      description.replace(at, 4, in.string());
    }
    EXPECT_EQ(error.number(), test.error) << error.what();
    EXPECT_EQ(error.description(), description);
    // Nothing made beside the inputs, no temporary file either.
    std::set<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
      left.insert(entry.path().filename().string());
    }
    EXPECT_EQ(left, (test.existing ? std::set<std::string>{"export.xml", "in"}
                                   : std::set<std::string>{"export.xml"}));
  }
}

// A full CP record, eight columns a field after type and identifier:
// identifier 101, downstream 102, fields 4 to 11, then text beyond column 80.
const std::string kRecord101 = std::string("CP") + "   101" + "     102" + "     1.5" +
                               " 0.00012" + "  ABC  D" + "       3" + "      0 " + "     1.5" +
                               "   2.666" + "  X    Y" + "EXTRA BEYOND 80";
// A CP record of 40 columns.
const std::string kRecord103 = std::string("CP") + "   103" + "     101" + "       2" +
                               "   0.001" + "    text";
// Carried fields of which field 4 (99999999.0) and field 7 (1000000000) are
// too wide for their columns.
const std::string kWideFields = std::string("CP     1") + "        " + "99999999" + "  0.5   " +
                                "        " + "1e9     ";
const std::string kNoFields = std::string(64, ' ');  // fields 4 to 11 of a short record

std::vector<StepCase> DatCases() {
  const std::string misfit_tail = " characters wide, wider than its 8 columns";
  return {
      // The block stands where the first record stood; records, wherever
      // they were, give way to it; lower-case "cp" and " CP" are no records.
      {"DatCarriesNormalizedFieldsAndPlacesTheBlockAtTheFirstRecord", &kDatFile,
       ExportXml({R"(ControlPointID="0101" NextDownCP="105")",
                  R"(ControlPointID="102" NextDownCP="-1")", R"(ControlPointID="103")"}),
       "T1 title\n" + kRecord101 + "\r\ncp lower case\n CP indented\n" + kRecord103 +
           "\nKK between\nCP   104\n",
       CrLfLines({
           "T1 title",
           std::string("CP") + "   101" + "     105" + "     1.5" + "  0.0001" + "  ABC  D" +
               "       3" + "        " + "    1.50" + "    2.67" + "  X    Y",
           // No record to carry fields from: type, identifier, downstream.
           "CP   102     OUT",
           // Fields past the end of a 40-column record are spaces.
           std::string("CP") + "   103" + "     OUT" + "     2.0" + "   0.001" + "    text" +
               std::string(40, ' '),
           "cp lower case",
           " CP indented",
           "KK between",
       }),
       "The following CP IDs were added to DAT file:\r\n   102\r\n"
       "The following CP IDs were removed from DAT file:\r\n   104\r\n"},
      // Missing, empty, blank, "-1" and what rounds to them mark the outlet.
      {"DatDownstreamField", &kDatFile,
       ExportXml({R"(ControlPointID="1")", R"(ControlPointID="2" NextDownCP="")",
                  R"(ControlPointID="3" NextDownCP="-1")", R"(ControlPointID="4" NextDownCP=" -1.0 ")",
                  R"(ControlPointID="5" NextDownCP="   ")", R"(ControlPointID="6" NextDownCP="0")",
                  R"(ControlPointID="7" NextDownCP="0.4")", R"(ControlPointID="8" NextDownCP="-1.4")",
                  R"(ControlPointID="9" NextDownCP="-1.5")", R"(ControlPointID="10" NextDownCP="12.5")",
                  R"(ControlPointID="11" NextDownCP="A7")",
                  R"(ControlPointID="12" NextDownCP="12345678")"}),
       "CP    99\n",
       CrLfLines({"CP     1     OUT", "CP     2     OUT", "CP     3     OUT", "CP     4     OUT",
                  "CP     5     OUT", "CP     6     OUT", "CP     7     OUT", "CP     8     OUT",
                  "CP     9      -2", "CP    10      13", "CP    11      A7", "CP    1212345678"}),
       "The following CP IDs were added to DAT file:\r\n     1\r\n     2\r\n     3\r\n     4\r\n"
       "     5\r\n     6\r\n     7\r\n     8\r\n     9\r\n    10\r\n    11\r\n    12\r\n"
       "The following CP IDs were removed from DAT file:\r\n    99\r\n"},
      // "CP" alone is a record whose identifier and fields are spaces.
      {"DatTwoLettersAloneAreARecord", &kDatFile,
       ExportXml({R"(ControlPointID="5")", R"(ControlPointID="")"}), "CP     5\nCP\n",
       CrLfLines({"CP     5     OUT" + kNoFields, "CP           OUT" + kNoFields}),
       "No CP IDs were added to DAT file:\r\nNo CP IDs were removed from DAT file:"},
      {"DatWithoutRecords", &kDatFile, ExportXml({R"(ControlPointID="5")"}), "T1\ncp 5\r\n CP 5",
       "", "", kErrorNoRecords, "No CP records found in DAT file: {in}"},
      {"DatEmpty", &kDatFile, ExportXml({R"(ControlPointID="5")"}), "", "", "", kErrorNoRecords,
       "No CP records found in DAT file: {in}"},
      {"DatMissing", &kDatFile, ExportXml({R"(ControlPointID="5")"}), std::nullopt, "", "",
       kErrorFileSystem, "Cannot open the existing .DAT file '{in}': " + SystemErrorText(ENOENT)},
      {"DatDuplicateRecord", &kDatFile, ExportXml({R"(ControlPointID="1")"}),
       "CP     1\nCP 1.0\nCP     1\n", "", "", kErrorDuplicateInFile,
       "Duplicate Entry for CP ID found in DAT file:      1"},
      // A record matches only its exact spelling: another letter case is a
      // different record, which the file loses while it gains the point.
      {"DatCaseVariantIsNoMatch", &kDatFile,
       ExportXml({R"(ControlPointID="a7")", R"(ControlPointID="Été")", R"(ControlPointID="b8")"}),
       "CP    A7     OUT       1\nCP   \xC9T\xC9     OUT       2\nCP    b8     OUT       3\n",
       CrLfLines({"CP    a7     OUT", "CP   \xC9t\xE9     OUT",
                  "CP    b8     OUT     3.0" + std::string(56, ' ')}),
       "The following CP IDs were added to DAT file:\r\n    a7\r\n   \xC9t\xE9\r\n"
       "The following CP IDs were removed from DAT file:\r\n    A7\r\n   \xC9T\xC9\r\n"},
      // An identifier wider than its columns once normalized is still a
      // record's: the file loses it, and a second spelling is a duplicate.
      {"DatWideIdentifierIsLost", &kDatFile, ExportXml({R"(ControlPointID="1")"}),
       "CP1e9\nCP     1\n", CrLfLines({"CP     1     OUT" + kNoFields}),
       "No CP IDs were added to DAT file:\r\n"
       "The following CP IDs were removed from DAT file:\r\n1000000000\r\n"},
      {"DatWideIdentifierDuplicate", &kDatFile, ExportXml({R"(ControlPointID="1")"}),
       "CP1e9\nCP     1\nCP1E9\n", "", "", kErrorDuplicateInFile,
       "Duplicate Entry for CP ID found in DAT file: 1000000000"},
      // A value wider than its columns would shift every later column of the
      // record; a line break would split it. The first such field in block
      // order, left to right, counts.
      {"DatIdentifierTooWide", &kDatFile, ExportXml({R"(ControlPointID="1234567")"}), "CP     1\n",
       "", "", kErrorFieldDoesNotFit,
       "The identifier '1234567' of the CP record of control point 1234567 is 7 characters wide, "
       "wider than its 6 columns"},
      {"DatDownstreamTooWide", &kDatFile,
       ExportXml({R"(ControlPointID="1" NextDownCP="1699999999.5")"}), "CP     1\n", "", "",
       kErrorFieldDoesNotFit,
       "The downstream control point '1700000000' of the CP record of control point      1 is "
       "10" + misfit_tail},
      {"DatDownstreamWithALineBreak", &kDatFile,
       ExportXml({R"(ControlPointID="1" NextDownCP="2&#10;3")"}), "CP     1\n", "", "",
       kErrorFieldDoesNotFit,
       "The downstream control point '     2\\n3' of the CP record of control point      1 holds a "
       "line break, which would split the record"},
      // Record 3 is too wide too, but no control point takes it.
      {"DatCarriedFieldTooWideFirstInBlockOrder", &kDatFile,
       ExportXml({R"(ControlPointID="2")", R"(ControlPointID="1")"}),
       "CP     3        99999999\n" + kWideFields + "\nCP     2" + std::string(40, ' ') + "1e9\n",
       "", "", kErrorFieldDoesNotFit,
       "The field 8 '1000000000' of the CP record of control point      2 is 10" + misfit_tail},
      // A lone CR is a byte of the existing line, not a line end: the
      // carried field keeps it and the record stays one line.
      {"DatCarriedFieldWithALoneCrPassesAsItIs", &kDatFile, ExportXml({R"(ControlPointID="1")"}),
       "CP     1     OUT       a\rb\r\n",
       CrLfLines({"CP     1     OUT       a      \rb" + std::string(48, ' ')}),
       "No CP IDs were added to DAT file:\r\nNo CP IDs were removed from DAT file:"},
      {"DatDownstreamTooWideBeforeCarriedFields", &kDatFile,
       ExportXml({R"(ControlPointID="1" NextDownCP="123456789")", R"(ControlPointID="2")"}),
       kWideFields + "\n", "", "", kErrorFieldDoesNotFit,
       "The downstream control point '123456789' of the CP record of control point      1 is 9" +
           misfit_tail},
  };
}

std::vector<StepCase> DisCases() {
  const std::string misfit_tail = " characters wide, wider than its 8 columns";
  return {
      // Every value comes from the export; the records only tell what was
      // added and removed.
      {"DisReplacesRecordsWithExportValuesInPlaceOfTheFirst", &kDisFile,
       ExportXml({
           R"(ControlPointID="101" DrainageArea="12.34" CurveNumber="75" MeanPrecip="30.06" Multiplier="1")",
           R"(ControlPointID="102" DrainageArea="0" CurveNumber="80" MeanPrecip="0.5")",
           R"(ControlPointID="0103" DrainageArea="123456.78" CurveNumber="x y" MeanPrecip="" Multiplier="2.675")",
       }),
       "ID header\n"
       "WP   101     9.9     9.9     9.9    9.99\r\n"
       "wp lower-case line\n"
       " WP indented line\n"
       "WP   104     1.0     1.0     1.0    1.00\n"
       "ZZ last line without end",
       CrLfLines({
           "ID header",
           "WP   101    12.3    75.0    30.1    1.00",
           "WP   102      .0    80.0      .5        ",
           "WP   103123456.8     x y            2.68",
           "wp lower-case line",
           " WP indented line",
           "ZZ last line without end",
       }),
       "The following CP IDs were added to DIS file:\r\n   102\r\n   103\r\n"
       "The following CP IDs were removed from DIS file:\r\n   104\r\n"},
      {"DisTwoLettersAloneAreARecordWithABlankIdentifier", &kDisFile,
       ExportXml({R"(ControlPointID="5")"}), "WP     5\nWP\n",
       CrLfLines({"WP     5" + std::string(32, ' ')}),
       "No CP IDs were added to DIS file:\r\n"
       "The following CP IDs were removed from DIS file:\r\n      \r\n"},
      {"DisWithoutRecords", &kDisFile, ExportXml({R"(ControlPointID="7")", R"(ControlPointID="8")"}),
       "a\nb\r\n\nc", "", "", kErrorNoRecords, "No WP records found in DIS file: {in}"},
      {"DisDuplicateRecord", &kDisFile, ExportXml({R"(ControlPointID="1")"}),
       "WP     9\nWP  0009\nWP    10\n", "", "", kErrorDuplicateInFile,
       "Duplicate Entry for CP ID found in DIS file:      9"},
      {"DisDrainageAreaTooWide", &kDisFile,
       ExportXml({R"(ControlPointID="1" DrainageArea="1234567.89")"}), "WP     1\n", "", "",
       kErrorFieldDoesNotFit,
       "The drainage area '1234567.9' of the WP record of control point      1 is 9" + misfit_tail},
      {"DisFirstMisfitInBlockOrder", &kDisFile,
       ExportXml({R"(ControlPointID="1" CurveNumber="a&#13;b")",
                  R"(ControlPointID="2" DrainageArea="1e9")"}),
       "WP     1\n", "", "", kErrorFieldDoesNotFit,
       "The curve number '     a\\rb' of the WP record of control point      1 holds a line break, "
       "which would split the record"},
      {"DisIdentifierBeforeItsFields", &kDisFile,
       ExportXml({R"(ControlPointID="1")", R"(ControlPointID="1234567" Multiplier="123456789")"}),
       "WP     1\n", "", "", kErrorFieldDoesNotFit,
       "The identifier '1234567' of the WP record of control point 1234567 is 7 characters wide, "
       "wider than its 6 columns"},
      {"DisMultiplierTooWide", &kDisFile,
       ExportXml({R"(ControlPointID="1" MeanPrecip="1" Multiplier="123456")"}), "WP     1\n", "",
       "", kErrorFieldDoesNotFit,
       "The multiplier '123456.00' of the WP record of control point      1 is 9" + misfit_tail},
  };
}

// The export is checked before the existing file is even opened.
std::vector<StepCase> ExportCases() {
  return {
      {"ExportDuplicateIgnoringCase", &kDatFile,
       ExportXml({R"(ControlPointID="a7")", R"(ControlPointID="A7")"}), std::nullopt, "", "",
       kErrorDuplicateInExport, "Duplicate Entry for CP ID found in GIS records:     A7"},
      {"ExportWideDuplicateIgnoringCase", &kDatFile,
       ExportXml({R"(ControlPointID="1234567a")", R"(ControlPointID="2")", R"(ControlPointID="1234567A")"}),
       std::nullopt, "", "", kErrorDuplicateInExport,
       "Duplicate Entry for CP ID found in GIS records: 1234567A"},
      {"ExportDuplicateOnceNormalized", &kDisFile,
       ExportXml({R"(ControlPointID="12.5")", R"(ControlPointID="13")"}), std::nullopt, "", "",
       kErrorDuplicateInExport, "Duplicate Entry for CP ID found in GIS records:     13"},
  };
}

INSTANTIATE_TEST_SUITE_P(Dat, StepTest, testing::ValuesIn(DatCases()),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Dis, StepTest, testing::ValuesIn(DisCases()),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Export, StepTest, testing::ValuesIn(ExportCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Many identifiers that differ in one place, the file's in the reverse
// order, a third of them in another letter case and a fifth left out: each
// point finds exactly its own record, wherever the table put it.
TEST(RecordFileGeneratorTest, ManySimilarIdentifiersEachFindTheirOwnRecord) {
  constexpr int kPoints = 20000;
  std::vector<std::string> attributes;
  std::string dat;
  std::string added;
  std::string removed;
  const auto id_of = [](int k, char letter) {
    std::string digits = std::to_string(k);
    return std::string(1, letter) + std::string(5 - digits.size(), '0') + digits;
  };
  for (int k = 0; k < kPoints; ++k) attributes.push_back("ControlPointID=\"" + id_of(k, 'a') + "\"");
  for (int k = kPoints - 1; k >= 0; --k) {
    if (k % 5 == 0) continue;
    const std::string id = id_of(k, k % 3 == 0 ? 'A' : 'a');
    dat += "CP" + id + "     OUT" + std::string(7, ' ') + std::to_string(k % 10) + "\n";
    if (k % 3 == 0) removed += id + "\r\n";
  }
  for (int k = 0; k < kPoints; ++k) {
    if (k % 5 == 0 || k % 3 == 0) added += id_of(k, 'a') + "\r\n";
  }
  ScratchDirectory dir;
  ExportPoints points = LoadExport(RealFileSystem(), dir.Write("export.xml", ExportXml(attributes)));
  const ExistingRecords existing =
      ReadExistingRecords(RealFileSystem(), kDatFile, dir.Write("in", dat));
  GeneratedFile generated = GenerateDATFile(points, existing, dir.path() / "new", RealFileSystem());
  EXPECT_EQ(generated.report, "The following CP IDs were added to DAT file:\r\n" + added +
                                  "The following CP IDs were removed from DAT file:\r\n" + removed);
  generated.writer->Commit();
  const std::string written = ScratchDirectory::Read(dir.path() / "new");
  for (const int k : {1, 2, 4, 19999}) {
    const std::string record = "CP" + id_of(k, 'a') + "     OUT     " + std::to_string(k % 10) + ".0";
    EXPECT_NE(written.find(record + std::string(56, ' ') + "\r\n"), std::string::npos) << record;
  }
}

TEST(LoadExportTest, ExportWithoutControlPointsIsError9) {
  ScratchDirectory dir;
  // Element names are matched exactly.
  const fs::path xml = dir.Write("export.xml", "<Export><controlpoint ControlPointID='1'/></Export>");
  const GenerationError error = CaptureError([&] { LoadExport(RealFileSystem(), xml); });
  EXPECT_EQ(error.number(), kErrorUnusableExport);
  EXPECT_NE(error.description().find("has no ControlPoint elements"), std::string::npos)
      << error.description();
}

}  // namespace
}  // namespace quorvane
