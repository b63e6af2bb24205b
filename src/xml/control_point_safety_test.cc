#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "testing/entity_bomb.h"
#include "testing/faulty_file_system.h"
#include "testing/scratch_directory.h"
#include "testing/xml_test_suite.h"

namespace quorvane {
namespace {

const std::string kStandalone = "<?xml version=\"1.0\" standalone=\"yes\"?>";

TEST(ControlPointSafety, BillionLaughsInContentOrAttributeFails) {
  ScratchDirectory scratch;
  for (const char* body : {"<Export><ControlPoint ID=\"1\"/>&lol10;</Export>",
                           "<Export><ControlPoint ID=\"&lol10;\"/></Export>"}) {
    const LoadedExport loaded =
        LoadExportForTest(scratch.Write("laughs.xml", BillionLaughsDeclarations() + body), {"ID"});
    EXPECT_NE(loaded.failure.find("amplification"), std::string::npos)
        << body << ": " << loaded.failure;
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
    const LoadedExport loaded =
        LoadExportForTest(scratch.Write("export.xml", text), {"ID", "Leaked"});
    EXPECT_EQ(loaded.failure, "") << text;
    EXPECT_EQ(loaded.rows, (std::vector<std::vector<std::string>>{{"1", ""}})) << text;
  }

  // In an attribute value an external entity is an error, never a read.
  const LoadedExport in_value = LoadExportForTest(
      scratch.Write("export.xml", "<!DOCTYPE Export [<!ENTITY ext SYSTEM \"" + leak_xml + "\">]>"
                                  "<Export><ControlPoint ID=\"&ext;\"/></Export>"),
      {"ID"});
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
  const LoadedExport loaded = LoadExportForTest(
      scratch.Write("export.xml",
                    GetParam().prolog +
                        "<Export><ControlPoint ControlPointID=\"CP1\" NextDownCP=\"&down;\"/></Export>"),
      {"NextDownCP"});
  if (GetParam().failure.empty()) {
    ASSERT_EQ(loaded.failure, "");
    EXPECT_EQ(loaded.rows, (std::vector<std::vector<std::string>>{{GetParam().next_down}}));
    return;
  }
  EXPECT_EQ(loaded.failure.rfind(GetParam().failure, 0), 0u) << loaded.failure;
  if (GetParam().failure.rfind("is not standalone", 0) == 0) {
    // The description says how to mend the file.
    EXPECT_NE(loaded.failure.find("remove the SYSTEM or PUBLIC identifier from its DOCTYPE and "
                                  "every %name; reference, or declare standalone=\"yes\""),
              std::string::npos)
        << loaded.failure;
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

// A value far larger than one read of the file arrives whole, in work
// linear in its size: while a token is pending, each read at least doubles
// what the parser holds of it, rather than handing the growing token to the
// parser again after every 64 KB (which would be 256 reads here, and at
// 100 MB minutes of work).
TEST(ControlPointSafety, ValueSpanningManyReadsArrivesWholeInFewReads) {
  ScratchDirectory scratch;
  constexpr std::size_t kValueSize = 16 * 1024 * 1024 + 7;
  const std::filesystem::path path = scratch.Write(
      "long.xml", "<Export><!--" + std::string(1 << 20, 'c') + "--><ControlPoint ID=\"" +
                      std::string(kValueSize, 'v') + "\" Next=\"n\"/></Export>");
  FaultyFileSystem counting;
  const ControlPointTable table = LoadControlPoints(counting, {path, "XML export"}, {"id", "next"});
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.Value(0, 0).size(), kValueSize);
  EXPECT_EQ(table.Value(0, 0).find_first_not_of('v'), std::string_view::npos);
  EXPECT_EQ(table.Value(0, 1), "n");
  EXPECT_LE(counting.count(FileOperation::kRead), 24u);
}

// The parser's input buffer grows past the memory limit's floor to hold a
// value that is not complete yet: the limit allows for what it was given.
TEST(ControlPointSafety, HundredMegabyteValueLoads) {
  ScratchDirectory scratch;
  constexpr std::size_t kValueSize = 100u << 20;
  const std::filesystem::path path = scratch.Write(
      "huge.xml", "<Export><ControlPoint ID=\"" + std::string(kValueSize, 'v') + "\"/></Export>");
  const ControlPointTable table = LoadControlPoints(RealFileSystem(), {path, "XML export"}, {"ID"});
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.Value(0, 0).size(), kValueSize);
}

// The parser looks each name up among all it has met, in a table that
// stops growing at a few thousand chains: a file of nothing but different
// names is refused once it has used more than the name limit, in the same
// place however the file is cut into reads.
TEST(ControlPointSafety, DifferentNamesBeyondTheNameLimitAreRefusedWhereverReadsEnd) {
  ScratchDirectory scratch;
  std::string text = "<Export><ControlPoint ID=\"1\"/>\n";
  for (int k = 0; k < 800000; ++k) text += "<e" + std::to_string(k) + "/>";
  const std::filesystem::path path = scratch.Write("names.xml", text + "</Export>");

  const LoadedExport whole = LoadExportForTest(path, {"ID"});

  const std::regex refusal(
      "uses more than 50000 different names \\(line 2, column [0-9]+\\): the parser would look "
      "each of them up among all the others, the name limit \\(real exports use a few dozen\\)");
  ASSERT_TRUE(std::regex_match(whole.failure, refusal)) << whole.failure;
  for (const std::size_t piece : {7, 65537}) {
    PiecewiseFileSystem pieces(piece);
    EXPECT_EQ(LoadExportForTest(path, {"ID"}, pieces).failure, whole.failure) << piece;
  }
}

// Checking each attribute of an element against the others costs the parser
// the square of their number: what the elements of an export could cost is
// weighed before the parser sees them. One element of 40,000 loads (see the
// reader's tests); elements of 5,000 attributes each, megabytes of them, are
// refused, as are as many in an entity's text or as defaults the internal
// subset declares; wherever reads end.
TEST(ControlPointSafety, ElementsOfTooManyAttributesAreRefusedBeforeTheParserChecksThem) {
  std::string wide = "<w";
  for (int k = 0; k < 5000; ++k) wide += " n" + std::to_string(k) + "=''";
  wide += "/>";
  std::string many;
  for (int k = 0; k < 200; ++k) many += wide;
  std::string entity_text = "<w";
  for (int k = 0; k < 1001; ++k) entity_text += " n" + std::to_string(k) + "=&#34;&#34;";
  std::string defaults = "<!ATTLIST w";
  for (int k = 0; k < 1001; ++k) defaults += " n" + std::to_string(k) + " CDATA 'x'";
  defaults += ">";
  const std::string kPoint = "<ControlPoint ID=\"1\"/>";
  ScratchDirectory scratch;
  const struct {
    std::string bytes;
    std::string failure_start;
  } cases[] = {
      {"<Export>" + kPoint + many + "</Export>", "has elements with too many attributes: "},
      {"<!DOCTYPE Export [<!ENTITY e \"" + entity_text + "/>\">]><Export>" + kPoint + "</Export>",
       "declares the entity 'e', whose text has more than 1000 attributes in one start tag"},
      {"<!DOCTYPE Export [" + defaults + "]><Export>" + kPoint + "</Export>",
       "declares defaults for more than 1000 attributes of the element 'w' "},
  };
  for (const auto& test : cases) {
    const std::filesystem::path path = scratch.Write("wide.xml", test.bytes);
    const std::string failure = LoadExportForTest(path, {"ID"}).failure;
    EXPECT_EQ(failure.rfind(test.failure_start, 0), 0u) << failure;
    PiecewiseFileSystem pieces(7);
    EXPECT_EQ(LoadExportForTest(path, {"ID"}, pieces).failure, failure);
  }
}

}  // namespace
}  // namespace quorvane
