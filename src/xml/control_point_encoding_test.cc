#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/faulty_file_system.h"
#include "testing/scratch_directory.h"
#include "testing/xml_test_suite.h"

namespace quorvane {
namespace {

// UTF-16 bytes of `text` (no surrogate pairs needed here), with a byte order
// mark unless `with_mark` is false.
std::string Utf16(std::u16string_view text, bool big_endian, bool with_mark = true) {
  std::string bytes;
  auto put = [&](char16_t unit) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  };
  if (with_mark) put(0xFEFF);
  for (char16_t unit : text) put(unit);
  return bytes;
}

// `bytes` without its last byte.
std::string CutShort(std::string bytes) {
  bytes.pop_back();
  return bytes;
}

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

// The export of `bytes`, choosing the attribute V. The same when the file
// arrives a byte at a time, so that a mark or a character may be split.
LoadedExport LoadV(const std::string& bytes) {
  ScratchDirectory scratch;
  const std::filesystem::path path = scratch.Write("export.xml", bytes);
  LoadedExport whole = LoadExportForTest(path, {"V"});
  PiecewiseFileSystem pieces(1);
  const LoadedExport in_pieces = LoadExportForTest(path, {"V"}, pieces);
  EXPECT_EQ(in_pieces.failure, whole.failure) << "read a byte at a time";
  EXPECT_EQ(in_pieces.rows, whole.rows) << "read a byte at a time";
  return whole;
}

struct EncodingCase {
  const char* label;
  std::string bytes;
  std::string value;  // of V of the one control point, in Windows-1252
};

class ControlPointEncodingTest : public testing::TestWithParam<EncodingCase> {};

// Names are read in the export's encoding too: one with a character outside
// ASCII before V must not disturb it.
TEST_P(ControlPointEncodingTest, ReadsValuesAsWindows1252) {
  const LoadedExport loaded = LoadV(GetParam().bytes);
  ASSERT_EQ(loaded.failure, "");
  EXPECT_EQ(loaded.rows, std::vector<std::vector<std::string>>{{GetParam().value}});
}

// Every byte from 0x80 up, as a windows-1252 export writes it.
std::string HighBytes() {
  std::string bytes;
  for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, ControlPointEncodingTest,
    testing::Values(
        EncodingCase{"Utf8",
                     "<ControlPoint Nom\u00E9=\"n\" V=\"\u00E9\u20AC\u4E2D\U0001F600x\"/>",
                     "\xE9\x80??x"},
        EncodingCase{"Utf8WithBomAndDeclaration",
                     "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                     "<ControlPoint V=\"\u00E9\u20AC\"/>",
                     "\xE9\x80"},
        EncodingCase{"Utf16LittleEndian",
                     Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
                                  u"<ControlPoint Nom\u00E9='n' V=\"\u00E9\u20AC\u4E2D\"/>",
                                  false),
                     "\xE9\x80?"},
        EncodingCase{"Utf16BigEndian",
                     Utf16(u"<ControlPoint V=\"\u00E9\u20AC\"/>", true),
                     "\xE9\x80"},
        // A mark may come with a declaration that names its byte order.
        EncodingCase{"Utf16BigEndianDeclaredAsSuch",
                     Utf16(u"<?xml version='1.0' encoding='utf-16be'?><ControlPoint V='1'/>\r\n",
                           true),
                     "1"},
        EncodingCase{"Utf16WithoutMark",
                     Utf16(u"<ControlPoint V='1'/>\r\n", false, false),
                     "1"},
        // 0x80 and 0x81 are C1 controls in ISO-8859-1: U+0080 is outside
        // Windows-1252, U+0081 stands for its undefined byte 0x81.
        EncodingCase{"Iso88591",
                     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                     "<ControlPoint Nom\xE9='n' V=\"\xE9\x80\x81\"/>",
                     "\xE9?\x81"},
        EncodingCase{"UsAscii",
                     "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>"
                     "<ControlPoint V=\"&#233;&#x20AC;&#x4E2D;\"/>",
                     "\xE9\x80?"},
        EncodingCase{"Windows1252",
                     "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"
                     "<ControlPoint Nom\xE9='n' V=\"" + HighBytes() + "\"/>",
                     HighBytes()},
        EncodingCase{"Windows1252NameInCapitals",
                     "<?xml version='1.0' encoding='WINDOWS-1252'?><ControlPoint V='\x80\x9F'/>",
                     "\x80\x9F"},
        // The five bytes the code page leaves undefined stand for the C1
        // controls of their values, and those characters for the bytes,
        // whatever the export's encoding.
        EncodingCase{"Windows1252UndefinedBytes",
                     "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
                     "<ControlPoint V=\"a\x81\x8D\x8F\x90\x9D\"/>",
                     "a\x81\x8D\x8F\x90\x9D"},
        EncodingCase{"Utf8UndefinedPositionsAsReferences",
                     "<ControlPoint V=\"&#129;&#x8D;&#143;&#x90;&#157;\u0081\"/>",
                     "\x81\x8D\x8F\x90\x9D\x81"},
        // Every other C1 control is outside the code page.
        EncodingCase{"Utf8OtherC1Controls",
                     "<ControlPoint V=\"&#128;&#x85;\u0085\u009F\"/>",
                     "????"}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return info.param.label; });

struct EncodingFaultCase {
  const char* label;
  std::string bytes;
  std::string failure;
};

class ControlPointEncodingFaultTest : public testing::TestWithParam<EncodingFaultCase> {};

TEST_P(ControlPointEncodingFaultTest, IsRefused) {
  EXPECT_EQ(LoadV(GetParam().bytes).failure, GetParam().failure);
}

// A mark against a declaration, for the names the parser checks itself and
// for those it leaves to the reader.
EncodingFaultCase MarkCase(const char* label, std::string mark_name, std::string declared,
                           std::string bytes) {
  return {label, std::move(bytes),
          "begins with a " + mark_name + " byte-order mark but declares the encoding '" +
              declared + "'; remove the mark or correct the declaration"};
}

std::string Declaring(const std::string& encoding) {
  return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?><ControlPoint V=\"1\"/>";
}

std::u16string Declaring16(const std::u16string& encoding) {
  return u"<?xml version=\"1.0\" encoding=\"" + encoding + u"\"?><ControlPoint V=\"1\"/>";
}

const std::string kPartialCharacter =
    "ends in the middle of a character: it is UTF-16 text, which is made of byte pairs, but has "
    "an odd number of bytes (it may have been cut short)";

INSTANTIATE_TEST_SUITE_P(
    Faults, ControlPointEncodingFaultTest,
    testing::Values(
        // Cut after the CR of a closing CR LF: the parser itself lets this pass.
        EncodingFaultCase{"Utf16LittleEndianCutShort",
                          CutShort(Utf16(u"<ControlPoint V='1'/>\r\n", false)), kPartialCharacter},
        EncodingFaultCase{"Utf16BigEndianCutShort",
                          CutShort(Utf16(u"<ControlPoint V='1'/>\r\n", true)), kPartialCharacter},
        EncodingFaultCase{"Utf16WithoutMarkCutShort",
                          CutShort(Utf16(u"<ControlPoint V='1'/>\r\n", false, false)),
                          kPartialCharacter},
        // The parser's converter stops at a character it cannot take.
        EncodingFaultCase{"Utf16NulCharacter", Utf16(std::u16string(u"<ControlPoint V='1") + u'\0' + u"'/>", false),
                          "is not well-formed (line 1, column 19: not well-formed (invalid token))"},
        EncodingFaultCase{"UsAsciiHighByte", "<?xml version='1.0' encoding='US-ASCII'?><ControlPoint V='\xE9'/>",
                          "is not well-formed (line 1, column 59: not well-formed (invalid token))"},
        MarkCase("Utf8MarkDeclaredIso88591", "UTF-8", "iso-8859-1",
                 kUtf8Mark + Declaring("iso-8859-1")),
        MarkCase("Utf8MarkDeclaredWindows1252", "UTF-8", "windows-1252",
                 kUtf8Mark + Declaring("windows-1252")),
        MarkCase("Utf8MarkDeclaredUsAscii", "UTF-8", "US-ASCII", kUtf8Mark + Declaring("US-ASCII")),
        MarkCase("Utf8MarkDeclaredUtf16", "UTF-8", "UTF-16", kUtf8Mark + Declaring("UTF-16")),
        MarkCase("Utf16MarkDeclaredUtf8", "UTF-16", "UTF-8", Utf16(Declaring16(u"UTF-8"), false)),
        MarkCase("Utf16MarkDeclaredIso88591", "UTF-16", "iso-8859-1",
                 Utf16(Declaring16(u"iso-8859-1"), true)),
        MarkCase("Utf16MarkDeclaredWindows1252", "UTF-16", "windows-1252",
                 Utf16(Declaring16(u"windows-1252"), false)),
        MarkCase("Utf16LittleEndianMarkDeclaredBigEndian", "UTF-16", "UTF-16BE",
                 Utf16(Declaring16(u"UTF-16BE"), false))),
    [](const testing::TestParamInfo<EncodingFaultCase>& info) { return info.param.label; });

class ControlPointUnsupportedEncodingTest : public testing::TestWithParam<std::string> {};

TEST_P(ControlPointUnsupportedEncodingTest, IsRefusedByName) {
  EXPECT_EQ(LoadV(Declaring(GetParam())).failure,
            "declares the encoding '" + GetParam() + "', which is not supported");
}

INSTANTIATE_TEST_SUITE_P(Names, ControlPointUnsupportedEncodingTest,
                         testing::Values("windows-1250", "cp1252", "windows-12520", "EUC-JP",
                                         "UTF-32"));

}  // namespace
}  // namespace quorvane
