#include "text/windows1252_from_utf8.h"
#include "text/utf8_from_windows1252.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Every byte of the code page, written as its character in UTF-8, comes back
// as that byte: checks the 27 characters the code page puts at 0x80..0x9F,
// the five undefined bytes standing for themselves, and the ranges that map
// one to one.
TEST(Windows1252FromUtf8, EveryByteRoundTrips) {
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t c = CodePointOf1252Byte(static_cast<unsigned char>(byte));
    EXPECT_EQ(Windows1252FromUtf8(Utf8Of(c)), std::string(1, static_cast<char>(byte)))
        << "byte " << byte << " character U+" << std::hex << static_cast<unsigned>(c);
  }
  EXPECT_EQ(CodePointOf1252Byte(0x80), U'\u20AC');
  EXPECT_EQ(CodePointOf1252Byte(0x9F), U'\u0178');
  EXPECT_EQ(CodePointOf1252Byte(0x8D), U'\u008D');
}

struct ConversionCase {
  std::string utf8;
  std::string expected;
};

class Windows1252FromUtf8Cases : public testing::TestWithParam<ConversionCase> {};

TEST_P(Windows1252FromUtf8Cases, Converts) {
  EXPECT_EQ(Windows1252FromUtf8(GetParam().utf8), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, Windows1252FromUtf8Cases,
    testing::Values(
        ConversionCase{"", ""},
        ConversionCase{"Plain\ttext", "Plain\ttext"},
        ConversionCase{"\u00A0\u00E9\u00FF", "\xA0\xE9\xFF"},
        ConversionCase{"\u20AC 5", "\x80 5"},
        ConversionCase{"\u2018x\u2019 \u0152\u017E", "\x91x\x92 \x8C\x9E"},
        // The C1 controls at the code page's five undefined bytes stand for
        // them; the others have no byte.
        ConversionCase{"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},
        ConversionCase{"\u0080|\u0085|\u009F", "?|?|?"},
        // Outside the code page: one '?' per character, however long its UTF-8.
        ConversionCase{"\u0100", "?"},
        ConversionCase{"a\u4E2Db", "a?b"},
        ConversionCase{"\U0001F600\U0001F600", "??"}));

INSTANTIATE_TEST_SUITE_P(
    MalformedBytes, Windows1252FromUtf8Cases,
    testing::Values(ConversionCase{"a\xFF" "b", "a?b"},
                    ConversionCase{"\xE2\x82", "??"},          // cut short
                    ConversionCase{"\xC0\xAF", "??"},          // overlong
                    ConversionCase{"\xED\xA0\x80", "???"},     // surrogate
                    ConversionCase{"\xE2\x82x", "??x"}));

// Every byte becomes its character in UTF-8 (an undefined one its C1
// control), and comes back.
TEST(Utf8FromWindows1252, EveryByteBecomesItsCharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    const std::string utf8 = Utf8FromWindows1252(one);
    EXPECT_EQ(utf8, Utf8Of(CodePointOf1252Byte(static_cast<unsigned char>(byte)))) << byte;
    EXPECT_EQ(Windows1252FromUtf8(utf8), one);
  }
  EXPECT_EQ(Utf8FromWindows1252("\x81\x8D\x8F\x90\x9D"), "\u0081\u008D\u008F\u0090\u009D");
}

}  // namespace
}  // namespace quorvane
