#include "errors/generation_error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace quorvane {
namespace {

std::filesystem::path PathOfUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The Windows-1252 description and what() are what they were before paths
// were kept apart; the UTF-8 form shows the path as given and the text's
// Windows-1252 bytes as their characters.
TEST(GenerationError, RendersPathsInEachForm) {
  struct Case {
    std::string path_utf8;
    std::string windows1252;
    std::string utf8;
  };
  const Case cases[] = {
      {"in.dat", "Cannot open 'in.dat': gone \xE9", "Cannot open 'in.dat': gone \xC3\xA9"},
      {"caf\xC3\xA9.dat", "Cannot open 'caf\xE9.dat': gone \xE9",
       "Cannot open 'caf\xC3\xA9.dat': gone \xC3\xA9"},
      {"\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.dat", "Cannot open '????.dat': gone \xE9",
       "Cannot open '\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB.dat': gone \xC3\xA9"},
      {"\x80\xFF.dat", "Cannot open '??.dat': gone \xE9", "Cannot open '\x80\xFF.dat': gone \xC3\xA9"},
      // Control characters are escaped, so that the message stays one line;
      // backslashes stay.
      {"a\nb\r\tc\x01\x1F\x7F\\caf\xC3\xA9.dat",
       "Cannot open 'a\\nb\\r\\tc\\x01\\x1f\\x7f\\caf\xE9.dat': gone \xE9",
       "Cannot open 'a\\nb\\r\\tc\\x01\\x1f\\x7f\\caf\xC3\xA9.dat': gone \xC3\xA9"},
      // So are C1 controls (U+0080-U+009F), which a terminal may act on.
      {"a\xC2\x85\xC2\x9B\xC2\xA0" "b.dat",
       "Cannot open 'a\\xc2\\x85\\xc2\\x9b\xA0" "b.dat': gone \xE9",
       "Cannot open 'a\\xc2\\x85\\xc2\\x9b\xC2\xA0" "b.dat': gone \xC3\xA9"},
  };
  for (const Case& c : cases) {
#ifdef _WIN32
    if (c.path_utf8[0] == '\x80') continue;  // a Windows name is always Unicode
#endif
    const GenerationError error(
        kErrorFileSystem,
        ErrorDescription("Cannot open '").Path(PathOfUtf8(c.path_utf8)).Text("': gone \xE9"));
    EXPECT_EQ(error.description(), c.windows1252) << c.path_utf8;
    EXPECT_EQ(std::string(error.what()), "Error 75: " + c.windows1252);
    EXPECT_EQ(error.Utf8Description(), c.utf8);
    EXPECT_EQ(error.number(), kErrorFileSystem);
  }
}

// The bytes Windows-1252 leaves undefined stand for C1 controls: the UTF-8
// form escapes them.
TEST(GenerationError, PlainDescriptionKeepsLineEndsInBothForms) {
  const GenerationError error(kErrorDuplicateInFile, "Duplicate \x93x\x94\x9D\r\nNote: kept");
  EXPECT_EQ(error.description(), "Duplicate \x93x\x94\x9D\r\nNote: kept");
  // The undefined byte stays its character: the window shows it, the batch
  // command escapes it for a terminal.
  EXPECT_EQ(error.Utf8Description(), "Duplicate \xE2\x80\x9Cx\xE2\x80\x9D\xC2\x9D\r\nNote: kept");
}

// The fixed texts users and scripts recognise, each with its number.
TEST(GenerationError, FixedErrorsKeepTheirNumbersAndTexts) {
  const std::string kLong = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";  // 50
  struct Case {
    GenerationError error;
    int number;
    std::string description;
  };
  const Case cases[] = {
      {DuplicateError(DuplicateOf::kExport, "   CP1"), 1001,
       "Duplicate Entry for CP ID found in GIS records:    CP1"},
      {DuplicateError(DuplicateOf::kDatFile, "   CP1"), 1011,
       "Duplicate Entry for CP ID found in DAT file:    CP1"},
      {DuplicateError(DuplicateOf::kDisFile, "   CP1"), 1011,
       "Duplicate Entry for CP ID found in DIS file:    CP1"},
      {ExportWithoutControlPointsError("x.xml"), 9,
       "The XML export 'x.xml' has no ControlPoint elements"},
      {NoRecordsError("WP", "DIS", "in.dis"), 1012, "No WP records found in DIS file: in.dis"},
      {FieldDoesNotFitError("CP", "A\nB", "field 4", "123456789", 8), 1013,
       "The field 4 '123456789' of the CP record of control point A\\nB is 9 characters wide, "
       "wider than its 8 columns"},
      {FieldDoesNotFitError("WP", "   CP1", "multiplier", "1\r\n", 8), 1013,
       "The multiplier '1\\r\\n' of the WP record of control point    CP1 holds a line break, "
       "which would split the record"},
      // A long value is shown once, cut to 40 characters, with its length.
      {FieldDoesNotFitError("CP", kLong, "identifier", kLong, 6), 1013,
       "The identifier '" + kLong.substr(0, 40) +
           "...' of a CP record is 50 characters wide, wider than its 6 columns"},
      {FieldDoesNotFitError("WP", "     1", "multiplier", kLong, 8), 1013,
       "The multiplier '" + kLong.substr(0, 40) +
           "...' of the WP record of control point      1 is 50 characters wide, wider than its "
           "8 columns"},
      {FieldDoesNotFitError("CP", "     1", "field 4", "\n" + kLong, 8), 1013,
       "The field 4 '\\n" + kLong.substr(0, 39) +
           "...' (51 characters) of the CP record of control point      1 holds a line break, "
           "which would split the record"},
      {PathClashError("new .DAT file", "a.dat", "existing .DAT file", "a.dat"), 1021,
       "The new .DAT file 'a.dat' is the same file as the existing .DAT file 'a.dat'; choose "
       "another path for the new .DAT file"},
      {OutOfMemoryError(), 7, "Out of memory"},
      // A thread that cannot start: out of memory only when the system says so.
      {ThreadNotStartedError(std::make_error_code(std::errc::not_enough_memory)), 7,
       "Out of memory"},
      {ThreadNotStartedError(std::make_error_code(std::errc::operation_not_permitted)), 75,
       "Cannot start a thread of the run: " +
           std::make_error_code(std::errc::operation_not_permitted).message()},
      {CancelledError(), 18, "Cancelled; no file was replaced"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.number(), c.number) << c.description;
    EXPECT_EQ(c.error.description(), c.description);
  }
}

}  // namespace
}  // namespace quorvane
