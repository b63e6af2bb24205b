/*
 * Each test writes an XML export into a scratch directory, loads it for a list of attribute names,
 * and compares the resulting rows, one string per chosen name, or the failure text. Successful
 * loads are checked first, then the sink interface directly, then a table of documents with their
 * expected failure text. The last tests replace the file system with one that fails at a chosen
 * operation, so that read errors can be told apart from errors in the XML.
 */
#include "xml/control_point_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <new>
#include <span>
#include <stdexcept>
#include <string_view>
#include <string>
#include <vector>

#include "errors/generation_error.h"
#include "io/native_file.h"
#include "testing/faulty_file_system.h"
#include "testing/scratch_directory.h"
#include "testing/xml_test_suite.h"

namespace quorvane {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class ControlPointReaderTest : public testing::Test {
 protected:
  // Every call writes to the same name, export.xml, so a test that loads twice has to take what it
  // needs from the first result and not from the file.
  LoadedExport Load(std::string_view bytes, std::vector<std::string> names) {
    return LoadExportForTest(scratch_.Write("export.xml", bytes), std::move(names));
  }
  ScratchDirectory scratch_;
};

TEST_F(ControlPointReaderTest, ReturnsEveryControlPointAtAnyDepthInDocumentOrder) {
  // A point is reported at its start tag, so the outer 1 precedes the nested 2 and 3. The
  // other-case, prefixed and plural names would add rows if matching were looser than exact.
  const LoadedExport loaded = Load(
      "<?xml version=\"1.0\"?>\n"
      "<Export xmlns:x=\"urn:other\">\n"
      "  <ControlPoint ID=\"1\">\n"
      "    <ControlPoint ID=\"2\"><Group><ControlPoint ID=\"3\"/></Group></ControlPoint>\n"
      "  </ControlPoint>\n"
      "  <controlpoint ID=\"lower\"/><CONTROLPOINT ID=\"upper\"/>\n"
      "  <x:ControlPoint ID=\"prefixed\"/><ControlPoints ID=\"plural\"/>\n"
      "  <Deep><Deeper><Deepest><ControlPoint ID=\"4\"/></Deepest></Deeper></Deep>\n"
      "</Export>\n",
      {"ID"});
  // Checked before the rows so that a failed load shows its reason instead of an unexplained
  // difference in rows.
  ASSERT_EQ(loaded.failure, "");
  EXPECT_EQ(loaded.rows, (Rows{{"1"}, {"2"}, {"3"}, {"4"}}));
}

// For each chosen name, the first attribute of that name in any letter
// case, defaults from the document type included, non-ASCII look-alikes
// not; the empty text for a name the element lacks.
TEST_F(ControlPointReaderTest, TakesTheFirstAttributeOfEachChosenNameIgnoringCase) {
  // In the first point controlpointID="a7" comes before ControlPointID="second" and wins. In the
  // second, the bytes C4 B0 are a dotted capital I, which must not match the plain I, so the value
  // is 9. The literal is split before "D" because D is a hex digit and would otherwise extend the
  // \xB0 escape.
  const LoadedExport loaded = Load(
      "<!DOCTYPE Export [<!ATTLIST ControlPoint Multiplier CDATA \"1.5\">]>\n"
      "<Export>\n"
      "  <ControlPoint controlpointID=\"a7\" ControlPointID=\"second\" NextDownCP=\"\xC3\xA9t\xC3\xA9\"/>\n"
      "  <ControlPoint ControlPoint\xC4\xB0" "D=\"dotted\" CONTROLPOINTID=\"9\" Multiplier=\"2\"/>\n"
      "  <ControlPoint Other=\"x\"/>\n"
      "</Export>\n",
      {"ControlPointID", "NextDownCP", "Multiplier"});
  ASSERT_EQ(loaded.failure, "");
  EXPECT_EQ(loaded.rows, (Rows{{"a7", "\xE9t\xE9", "1.5"}, {"9", "", "2"}, {"", "", "1.5"}}));
}

TEST_F(ControlPointReaderTest, KeepsValuesAsTheParserGivesThem) {
  // The euro sign appears once as a character reference and once as UTF-8 bytes; both must become
  // the single byte 80. ID has a declared default too, but the value written in the element takes
  // precedence.
  const LoadedExport loaded = Load(
      "<!DOCTYPE Export [\n"
      "  <!ATTLIST ControlPoint Kind CDATA \"gauge\" ID CDATA \"unused default\">\n"
      "  <!ENTITY river \"Ouse\">\n"
      "]>\n"
      "<Export><ControlPoint ID=\"  7 \" x:Note='prefixed' Ref='a&amp;b&#x20AC;&river;' "
      "Name=\"tab\there\" Weir=\" Weir \xE2\x82\xAC \"/></Export>",
      {"ID", "Note", "Ref", "Name", "Kind", "Weir"});
  ASSERT_EQ(loaded.failure, "");
  // Untrimmed, references replaced, whitespace normalised as XML requires,
  // declared defaults; a prefix is part of the name.
  EXPECT_EQ(loaded.rows, (Rows{{"  7 ", "", "a&b\x80Ouse", "tab here", "gauge", " Weir \x80 "}}));
}

// Chosen names that share their first letters, and as many as may be chosen.
TEST_F(ControlPointReaderTest, TellsApartChosenNamesWithCommonBeginnings) {
  // ABCD goes beyond ABC and stops short of ABCDE, and AbX departs after AB, so values 4 and 6
  // belong to no column. A lookup that accepted a partial match would put one of them in a row.
  EXPECT_EQ(Load("<ControlPoint abc='3' a='1' ABCD='4' Ab='2' b='5' AbX='6'/>",
                 {"A", "AB", "ABC", "B", "ABCDE"})
                .rows,
            (Rows{{"1", "2", "3", "5", ""}}));

  std::string element = "<ControlPoint";
  std::vector<std::string> names;
  std::vector<std::string> values;
  // The attributes run from N63 down to N0 while the names run upwards, so value i reaches column
  // i only if it is placed by name and not by position.
  for (int i = 63; i >= 0; --i) element += " N" + std::to_string(i) + "='" + std::to_string(i) + "'";
  for (int i = 0; i < 64; ++i) {
    names.push_back("n" + std::to_string(i));
    values.push_back(std::to_string(i));
  }
  EXPECT_EQ(Load(element + "/>", names).rows, (Rows{values}));
}

// Namespace rules, a version other than 1.0 and a parameter entity that a
// standalone document leaves undeclared change nothing.
TEST_F(ControlPointReaderTest, LoadsWhatOnlyNamespaceOrVersionRulesWouldRefuse) {
  // a:ID and q:ID stand before the plain ID, so a reader that dropped prefixes would return "no"
  // instead of 1.
  EXPECT_EQ(Load("<?xml version=\"1.7\"?><Export xmlns:a=\"\" xmlns:xml=\"urn:wrong\"><p:e/>"
                 "<a:ControlPoint ID=\"no\"/><x:y:ControlPoint ID=\"no\"/>"
                 "<ControlPoint xmlns=\"urn:x\" a:ID=\"no\" q:ID=\"no\" ID=\"1\"/></Export>",
                 {"ID"})
                .rows,
            (Rows{{"1"}}));
  // The element exists only in the entity's replacement text, and each of the two references
  // produces its own row.
  EXPECT_EQ(Load("<?xml version=\"1.0\" standalone=\"yes\"?><!DOCTYPE Export [%undeclared;"
                 "<!ENTITY cp \"<ControlPoint ID='e'/>\">]><Export>&cp;&cp;</Export>",
                 {"ID"})
                .rows,
            (Rows{{"e"}, {"e"}}));
}

TEST_F(ControlPointReaderTest, ElementWithFortyThousandAttributes) {
  std::string text = "<ControlPoint";
  for (int i = 0; i < 40000; ++i) {
    text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  }
  text += "/>";
  // a32768 lies just past the largest signed 16-bit number, and a40000 is one past the last
  // attribute, so it must come back empty.
  const LoadedExport loaded = Load(text, {"A39999", "a32768", "a0", "a40000"});
  ASSERT_EQ(loaded.failure, "");
  EXPECT_EQ(loaded.rows, (Rows{{"39999", "32768", "0", ""}}));
}

// The stream itself: the size first, then each point as a view of its
// values; a sink's own error ends the parse as it was thrown, numbered.
TEST_F(ControlPointReaderTest, StreamsToASinkThatMayStopTheParse) {
  class RecordingSink final : public ControlPointSink {
   public:
    void OnExportSize(std::uint64_t bytes) override { events.push_back("size " + std::to_string(bytes)); }
    void OnControlPoint(std::span<const std::string_view> values) override {
      // The values are copied into the event text because the views are valid only during the
      // call. The event is stored before the throw, so the point that stops the parse is recorded
      // as well.
      std::string event = "point";
      for (const std::string_view value : values) event += " [" + std::string(value) + "]";
      events.push_back(event);
      if (values[0] == "stop") throw GenerationError(1001, "stopped by the sink");
    }
    std::vector<std::string> events;
  };
  // The document has no closing Export tag, so a parse that ran on after the sink's error would
  // meet a second error, with another number. The point with A='3' must never reach the sink.
  const std::string bytes =
      "<Export><ControlPoint B='\xC3\xA9' a='1'/><ControlPoint A='stop'/><ControlPoint A='3'/>";
  const std::filesystem::path path = scratch_.Write("sink.xml", bytes);
  constexpr std::string_view kNames[] = {"A", "b"};
  RecordingSink sink;
  try {
    ReadControlPoints(RealFileSystem(), {path, "XML export"}, kNames, sink);
    ADD_FAILURE() << "the sink's error did not end the parse";
  } catch (const GenerationError& error) {
    EXPECT_EQ(error.number(), 1001);
    EXPECT_EQ(error.description(), "stopped by the sink");
  }
  // Values follow the order of the requested names, not of the attributes: B is written first but
  // reported second.
  EXPECT_EQ(sink.events, (std::vector<std::string>{"size " + std::to_string(bytes.size()),
                                                   "point [1] [\xE9]", "point [stop] []"}));

  // The hyphen is an ASCII character, but names may hold only letters and digits, so this is a
  // caller's error and not a GenerationError.
  constexpr std::string_view kNotAsciiName[] = {"A-B"};
  EXPECT_THROW(ReadControlPoints(RealFileSystem(), {path, "XML export"}, kNotAsciiName, sink),
               std::invalid_argument);
}

// The label becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. An empty failure means that the document loads.
struct FailureCase {
  const char* label;
  std::string bytes;
  std::string failure;
};

class ControlPointFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(ControlPointFailureTest, SaysWhy) {
  ScratchDirectory scratch;
  const LoadedExport loaded =
      LoadExportForTest(scratch.Write("export.xml", GetParam().bytes), {"ID"});
  EXPECT_EQ(loaded.failure, GetParam().failure);
  // This matters most where a valid point precedes the error, as in the mismatched tag case: the
  // point was already parsed, yet no row may remain.
  EXPECT_TRUE(loaded.rows.empty());
}

// Lines and columns count from 1. In the first case the closing tag starts at column 9 and the
// error points at its name, column 11; the truncated text has 30 characters, so its end is column
// 31.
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
        // Names follow XML 1.0's fourth edition: U+2070 may begin one only
        // by the fifth.
        FailureCase{"NameCharacterOfTheFifthEditionOnly",
                    "<Export><ControlPoint \xE2\x81\xB0" "a=\"1\" ID=\"1\"/></Export>",
                    "is not well-formed (line 1, column 23: not well-formed (invalid token))"},
        FailureCase{"NotationWithoutIdentifier",
                    "<!DOCTYPE Export [<!NOTATION n >]><Export/>",
                    "is not well-formed (line 1, column 32: syntax error)"},
        // Loads, without a row: an export without control points is the
        // run's error, not the reader's.
        FailureCase{"NoControlPoints", "<Export><Reach ID=\"1\"/></Export>", ""}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.label; });

TEST(ControlPointReaderFile, MissingFileOrFolderSaysWhy) {
  ScratchDirectory scratch;
  // The expected text comes from SystemErrorText, so the test does not depend on the platform's
  // wording.
  EXPECT_EQ(LoadExportForTest(scratch.path() / "absent.xml", {"ID"}).failure,
            "could not be read: " + SystemErrorText(ENOENT));
  EXPECT_EQ(LoadExportForTest(scratch.path(), {"ID"}).failure, "could not be read: " + SystemErrorText(EISDIR));
}

// The export is read through the file system, so each of its operations can
// fail; a read that fails part way through the file gives no partial table.
TEST(ControlPointReaderFile, ReadErrorsOfTheFileSystemMakeTheExportUnusable) {
  ScratchDirectory scratch;
  std::string bytes = "<Export>";
  // The points make a file of about 500,000 bytes, large enough to need several reads, so that a
  // fault can strike after earlier blocks have been parsed.
  for (int i = 0; i < 20000; ++i) bytes += "<ControlPoint ID='" + std::to_string(i) + "'/>";
  const std::filesystem::path path = scratch.Write("export.xml", bytes + "</Export>");
  // The number picks which call of that operation fails. A failing close counts too, even though
  // all the content has been read by then.
  for (const InjectedFault fault : {InjectedFault{FileOperation::kOpen, 1},
                                    InjectedFault{FileOperation::kRead, 1},
                                    InjectedFault{FileOperation::kRead, 3},
                                    InjectedFault{FileOperation::kClose, 1}}) {
    FaultyFileSystem file_system(fault);
    const LoadedExport loaded = LoadExportForTest(path, {"ID"}, file_system);
    EXPECT_EQ(loaded.failure, "could not be read: " + SystemErrorText(EIO))
        << FileOperationName(fault.operation) << " " << fault.nth;
    EXPECT_TRUE(loaded.rows.empty());
  }
  FaultyFileSystem counting;
  EXPECT_EQ(LoadExportForTest(path, {"ID"}, counting).rows.size(), 20000u);
  // Without at least three reads the fault on the third would never occur, so this guards that
  // case if the block size grows.
  EXPECT_GE(counting.count(FileOperation::kRead), 3u);

  // Running out of memory is no fault of the export.
  FaultyFileSystem out_of_memory({FileOperation::kRead, 2, true});
  // The exception must pass through unchanged; turned into a GenerationError, it would blame the
  // file.
  EXPECT_THROW(LoadControlPoints(out_of_memory, {path, "XML export"}, {"ID"}), std::bad_alloc);
}

}  // namespace
}  // namespace quorvane
