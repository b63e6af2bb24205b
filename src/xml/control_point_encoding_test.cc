#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/windows1252_from_utf8.h"
#include "xml/control_point_reader.h"
#include "testing/scratch_directory.h"

namespace quorvane {
namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// UTF-16 bytes of `text` (no surrogate pairs needed here), with a byte order mark.
std::string Utf16WithBom(std::u16string_view text, bool big_endian) {
  std::string bytes;
  auto put = [&](char16_t unit) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  };
  put(0xFEFF);
  for (char16_t unit : text) put(unit);
  return bytes;
}

struct EncodingCase {
  const char* label;
  std::string bytes;
  Attributes attributes;  // of the one control point, in Windows-1252
};

class ControlPointEncodingTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(ControlPointEncodingTest, ReadsNamesAndValuesAsWindows1252) {
  ScratchDirectory scratch;
  const ControlPointDocument document =
      LoadControlPoints(scratch.Write("export.xml", GetParam().bytes));
  ASSERT_EQ(document.failure, "");
  ASSERT_EQ(document.control_points.size(), 1u);
  EXPECT_EQ(document.control_points[0].attributes, GetParam().attributes);
}

// Every defined byte from 0x80 up, as a windows-1252 export writes it.
std::string HighBytes() {
  std::string bytes;
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (IsDefined1252Byte(static_cast<unsigned char>(b))) bytes += static_cast<char>(b);
  }
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, ControlPointEncodingTest,
    testing::Values(
        EncodingCase{"Utf8",
                     "<ControlPoint Nom\u00E9=\"\u00E9\u20AC\u4E2D\U0001F600x\"/>",
                     {{"Nom\xE9", "\xE9\x80??x"}}},
        EncodingCase{"Utf8WithBomAndDeclaration",
                     "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                     "<ControlPoint V=\"\u00E9\u20AC\"/>",
                     {{"V", "\xE9\x80"}}},
        EncodingCase{"Utf16LittleEndian",
                     Utf16WithBom(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
                                  u"<ControlPoint Nom\u00E9=\"\u00E9\u20AC\u4E2D\"/>",
                                  false),
                     {{"Nom\xE9", "\xE9\x80?"}}},
        EncodingCase{"Utf16BigEndian",
                     Utf16WithBom(u"<ControlPoint V=\"\u00E9\u20AC\"/>", true),
                     {{"V", "\xE9\x80"}}},
        // 0x80 and 0x81 are C1 controls in ISO-8859-1, which Windows-1252
        // does not hold.
        EncodingCase{"Iso88591",
                     "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                     "<ControlPoint Nom\xE9=\"\xE9\x80\x81\"/>",
                     {{"Nom\xE9", "\xE9??"}}},
        EncodingCase{"UsAscii",
                     "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>"
                     "<ControlPoint V=\"&#233;&#x20AC;&#x4E2D;\"/>",
                     {{"V", "\xE9\x80?"}}},
        EncodingCase{"Windows1252",
                     "<?xml version=\"1.0\" encoding=\"windows-1252\"?>"
                     "<ControlPoint Nom\xE9=\"" + HighBytes() + "\"/>",
                     {{"Nom\xE9", HighBytes()}}},
        EncodingCase{"Windows1252NameInCapitals",
                     "<?xml version='1.0' encoding='WINDOWS-1252'?><ControlPoint V='\x80\x9F'/>",
                     {{"V", "\x80\x9F"}}}),
    [](const testing::TestParamInfo<EncodingCase>& info) { return info.param.label; });

TEST(ControlPointEncoding, UndefinedWindows1252ByteMakesTheDocumentMalformed) {
  ScratchDirectory scratch;
  const ControlPointDocument document = LoadControlPoints(scratch.Write(
      "export.xml", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<ControlPoint V=\"a\x81\"/>"));
  EXPECT_EQ(document.failure, "is not well-formed (line 2, column 19: not well-formed (invalid token))");
  EXPECT_TRUE(document.control_points.empty());
}

class ControlPointUnsupportedEncodingTest : public testing::TestWithParam<std::string> {};

TEST_P(ControlPointUnsupportedEncodingTest, IsRefusedByName) {
  ScratchDirectory scratch;
  const ControlPointDocument document = LoadControlPoints(scratch.Write(
      "export.xml",
      "<?xml version=\"1.0\" encoding=\"" + GetParam() + "\"?><ControlPoint V=\"1\"/>"));
  EXPECT_EQ(document.failure,
            "declares the encoding '" + GetParam() + "', which is not supported");
  EXPECT_TRUE(document.control_points.empty());
}

INSTANTIATE_TEST_SUITE_P(Names, ControlPointUnsupportedEncodingTest,
                         testing::Values("windows-1250", "cp1252", "windows-12520", "EUC-JP",
                                         "UTF-32"));

}  // namespace
}  // namespace quorvane
