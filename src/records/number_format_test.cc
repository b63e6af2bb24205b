/*
 * Checks number formatting in two ways: tables of inputs with hand-written results, and bulk
 * comparison with slow_format, a separate formulation that serves as the reference. The tables run
 * through FormatByPattern alone, while the bulk tests call ExpectNormalized, which puts one text
 * through both NormalizeField and FieldFormat::WriteColumns. One bulk test draws long texts from a
 * fixed pseudo-random sequence; the other enumerates short texts exhaustively. The closing tests
 * cover padding, alone and after the numeric stage.
 */
#include "records/number_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "testing/slow_number_format.h"

namespace quorvane {
namespace {

// One row of a table. The pattern is only a view, so it must outlive the row; the rows below use
// the header's constants, which live for the whole program.
struct FormatCase {
  std::string text;
  std::string_view pattern;
  std::string formatted;
};

class FormatByPatternTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatByPatternTest, GivesExpectedText) {
  const FormatCase& c = GetParam();
  // FormatByPattern formats with width 0, so expected texts carry no padding.
  EXPECT_EQ(FormatByPattern(c.text, c.pattern), c.formatted)
      << "text '" << c.text << "' pattern " << c.pattern;
}

// Halves are decided on decimal digits: "2.675" becomes mantissa 2675, divided by 10 gives 267
// remainder 5, and twice 5 reaches 10, so 268 is written as 2.68. A binary double holds slightly
// less than 2.675 and would give 2.67. Patterns without a '0' before the point write no integer
// zero, hence "" for 0.4 and ".5" for 0.5.
INSTANTIATE_TEST_SUITE_P(
    WorkedValues, FormatByPatternTest,
    testing::Values(FormatCase{"101", kIdentifierPattern, "101"},
                    FormatCase{" 0101 ", kIdentifierPattern, "101"},
                    FormatCase{"12.5", kIdentifierPattern, "13"},
                    FormatCase{"-2.5", kIdentifierPattern, "-3"},
                    FormatCase{"0.4", kIdentifierPattern, ""},
                    FormatCase{"A7", kIdentifierPattern, "A7"},
                    FormatCase{"", kIdentifierPattern, ""},
                    FormatCase{"1234567", kIdentifierPattern, "1234567"},
                    FormatCase{"75", kTenthsPattern, "75.0"},
                    FormatCase{"0.5", kTenthsPattern, ".5"},
                    FormatCase{"0", kTenthsPattern, ".0"},
                    FormatCase{"1", kHundredthsPattern, "1.00"},
                    FormatCase{"1.125", kHundredthsPattern, "1.13"},
                    FormatCase{"2.675", kHundredthsPattern, "2.68"},
                    FormatCase{"2", kUpToHundredthsPattern, "2.0"},
                    FormatCase{"2.567", kUpToHundredthsPattern, "2.57"},
                    FormatCase{"0.00012", kUpToTenThousandthsPattern, "0.0001"}));

// An exponent sends even a short text to the general path: "1.5E2" has one integer digit plus
// exponent 2, so its digits 15 are extended to three places, 150. An exponent sign or letter
// without digits after it makes the whole text no number.
INSTANTIATE_TEST_SUITE_P(
    NumberSyntax, FormatByPatternTest,
    testing::Values(FormatCase{"+7", kIdentifierPattern, "7"},
                    FormatCase{"1.", kIdentifierPattern, "1"},
                    FormatCase{".5", kTenthsPattern, ".5"},
                    FormatCase{"1.5E2", kIdentifierPattern, "150"},
                    FormatCase{"25e-1", kTenthsPattern, "2.5"},
                    FormatCase{"1e+3", kWholePattern, "1000"},
                    FormatCase{"  3  ", kIdentifierPattern, "3"},
                    // Not numbers: returned unchanged, spaces and all.
                    FormatCase{"   ", kIdentifierPattern, "   "},
                    FormatCase{"AB 1  ", kIdentifierPattern, "AB 1  "},
                    FormatCase{".", kIdentifierPattern, "."},
                    FormatCase{"-", kIdentifierPattern, "-"},
                    FormatCase{"1e", kIdentifierPattern, "1e"},
                    FormatCase{"1e+", kIdentifierPattern, "1e+"},
                    FormatCase{"1.2.3", kIdentifierPattern, "1.2.3"},
                    FormatCase{"1,000", kIdentifierPattern, "1,000"},
                    FormatCase{"$5", kIdentifierPattern, "$5"},
                    FormatCase{"(5)", kIdentifierPattern, "(5)"},
                    FormatCase{"5-", kIdentifierPattern, "5-"},
                    FormatCase{"0x1A", kIdentifierPattern, "0x1A"},
                    FormatCase{"\t5", kIdentifierPattern, "\t5"},
                    FormatCase{"1 2", kIdentifierPattern, "1 2"},
                    FormatCase{"--1", kIdentifierPattern, "--1"},
                    FormatCase{"1e5.5", kIdentifierPattern, "1e5.5"}));

// The sign depends on the rounded value: "-0.05" rounds to one tenth and keeps it, "-0.04" rounds
// to zero and loses it. The two long fractions around 0.05 exceed 15 digits, so they reach the
// general path, where the first dropped digit alone decides.
INSTANTIATE_TEST_SUITE_P(
    RoundingAndSign, FormatByPatternTest,
    testing::Values(FormatCase{"-0.4", kIdentifierPattern, ""},
                    FormatCase{"-0.001", kHundredthsPattern, "0.00"},
                    FormatCase{"-0.04", kTenthsPattern, ".0"},
                    FormatCase{"-0.05", kTenthsPattern, "-.1"},
                    FormatCase{"0.5", kIdentifierPattern, "1"},
                    FormatCase{"9.995", kHundredthsPattern, "10.00"},
                    FormatCase{"999999.96", kTenthsPattern, "1000000.0"},
                    FormatCase{"0.049999999999999999999", kTenthsPattern, ".0"},
                    FormatCase{"0.0500000000000000000001", kTenthsPattern, ".1"},
                    FormatCase{"2.50", kUpToHundredthsPattern, "2.5"},
                    FormatCase{"0.10000", kUpToTenThousandthsPattern, "0.1"},
                    FormatCase{"-00012.30", kUpToTenThousandthsPattern, "-12.3"},
                    FormatCase{"0e999999999", kWholePattern, ""},
                    FormatCase{"000", kHundredthsPattern, "0.00"}));

// The limit applies to the place of the leading significant digit, not to the exponent as written.
// "1e309" puts it at 10^309 and is returned unchanged; "0.001e311" puts it at 10^308 and is
// written out with 309 digits.
INSTANTIATE_TEST_SUITE_P(
    Magnitude, FormatByPatternTest,
    testing::Values(FormatCase{"1e999999999", kIdentifierPattern, "1e999999999"},
                    FormatCase{"1e309", kIdentifierPattern, "1e309"},
                    FormatCase{"-10e308", kIdentifierPattern, "-10e308"},
                    FormatCase{"1e-999999999", kHundredthsPattern, "0.00"},
                    FormatCase{"1e-99999999999999999999999999", kIdentifierPattern, ""},
                    FormatCase{"1e0000000000000000000000000003", kIdentifierPattern, "1000"},
                    FormatCase{"0.001e311", kIdentifierPattern, "1" + std::string(308, '0')},
                    FormatCase{"9.9999e308", kIdentifierPattern, "99999" + std::string(304, '0')}));

// The last 5 must not ripple upwards: rounding looks only at the third fraction digit, a 4. Only
// the text is asserted; a quadratic cost would show as running time.
TEST(FormatByPatternTest, HugeMantissaStaysLinear) {
  const std::string many_digits = "1." + std::string(2'000'000, '4') + "5";
  EXPECT_EQ(FormatByPattern(many_digits, kHundredthsPattern), "1.44");
}

// NormalizeField and the fixed-column form of a pattern read once agree with
// the full decimal formulation: the columns get the field when it fits them.
void ExpectNormalized(const std::string& text, const slow_format::Case& format) {
  const std::string expected = slow_format::Normalize(text, format);
  // A failed ASSERT leaves this helper only, so the calling loops go on with the next format.
  ASSERT_EQ(NormalizeField(text, format.pattern, format.width), expected)
      << "text '" << text << "' pattern '" << format.pattern << "'";
  // Filled with a byte the tested texts never contain, so a column left unwritten, padding
  // included, shows up in the comparison.
  std::string columns(format.width, '\x01');
  const bool fits = FieldFormat(format.pattern, format.width).WriteColumns(text, columns.data());
  ASSERT_EQ(fits, expected.size() <= format.width) << "text '" << text << "' pattern '" << format.pattern << "'";
  if (fits) {
    ASSERT_EQ(columns, expected) << "text '" << text << "' pattern '" << format.pattern << "'";
  }
}

// Random texts near the limits of the digit work: carries, long fractions,
// huge and tiny exponents, and text that is almost a number, each against a
// formulation that writes the value out in full.
TEST(FormatByPatternTest, AgreesWithTheFullDecimalFormulation) {
  // Extra nines and zeros make carries and trailing zeros frequent.
  constexpr std::string_view kAlphabet = "0123456789999.5-+eE 0000";
  // A fixed seed repeats the same texts on every run. It must not be zero, from which the shifts
  // and xors below would never leave.
  std::uint64_t state = 88172645463325252ULL;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    const std::size_t length = next() % 70;
    for (std::size_t k = 0; k < length; ++k) text += kAlphabet[next() % kAlphabet.size()];
    // Random characters seldom start like a number, so every third text gets an integer part of up
    // to five digits and a point; what follows may still spoil it.
    if (i % 3 == 0) text = std::to_string(next() % 100000) + "." + text.substr(0, length % 60);
    // Exponents run from -70 to 69. The cast comes before the subtraction, which would otherwise
    // wrap in unsigned arithmetic.
    if (i % 7 == 0) text += "e" + std::to_string(static_cast<int>(next() % 140) - 70);
    for (const slow_format::Case& format : slow_format::kCases) {
      ExpectNormalized(text, format);
    }
  }
}

// Every short text of digits, points, signs and spaces: most are numbers
// already written as a pattern writes them, or nearly so.
TEST(FormatByPatternTest, AgreesWithTheFullDecimalFormulationOnEveryShortText) {
  // Seven characters at lengths 0 to 6 make 137,257 texts. 5 and 9 are there for rounding up and
  // carries.
  constexpr std::string_view kAlphabet = "0159. -";
  std::string text;
  // The lambda receives itself as `self` because it cannot name itself while being defined.
  // Checking before the length test covers the empty text and every shorter prefix too.
  const auto check_all = [&](const auto& self, std::size_t length) -> void {
    for (const slow_format::Case& format : slow_format::kCases) {
      ExpectNormalized(text, format);
    }
    if (length == 0) return;
    for (const char c : kAlphabet) {
      text.push_back(c);
      self(self, length - 1);
      // Restores the shared prefix before the next character is tried.
      text.pop_back();
    }
  };
  check_all(check_all, 6);
}

TEST(RightJustifyTest, PadsShortTextAndKeepsLongText) {
  EXPECT_EQ(RightJustify("A7", 6), "    A7");
  EXPECT_EQ(RightJustify("", 8), "        ");
  EXPECT_EQ(RightJustify("1234567", 6), "1234567");
}

// " 0101 " already fills six columns but is trimmed and reformatted before padding, whereas "AB 1
// ", not a number, keeps its trailing spaces. Without a pattern "1.5" gains no fraction digit.
TEST(NormalizeFieldTest, ChainsBothStagesOrJustifiesOnly) {
  EXPECT_EQ(NormalizeField(" 0101 ", kIdentifierPattern, kIdentifierWidth), "   101");
  EXPECT_EQ(NormalizeField("0.00012", kUpToTenThousandthsPattern, kFieldWidth), "  0.0001");
  EXPECT_EQ(NormalizeField("  1.5", kHundredthsPattern, kFieldWidth), "    1.50");
  EXPECT_EQ(NormalizeField("AB 1  ", kIdentifierPattern, kIdentifierWidth), "AB 1  ");
  EXPECT_EQ(NormalizeField("1.5", kNoPattern, kFieldWidth), "     1.5");
  EXPECT_EQ(NormalizeField("12.5", kIdentifierPattern, 6), NormalizeField("13", kIdentifierPattern, 6));
}

}  // namespace
}  // namespace quorvane
