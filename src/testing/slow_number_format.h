#ifndef QUORVANE_TESTING_SLOW_NUMBER_FORMAT_H_
#define QUORVANE_TESTING_SLOW_NUMBER_FORMAT_H_

// A slow formulation of NormalizeField, the oracle of its randomized test and
// fuzz target: it writes the value out in full decimal and rounds on that
// digit string. Texts must be at most kSlowFormatMaxText long.

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "records/number_format.h"

namespace quorvane::slow_format {

// The patterns in use, with the properties the record layouts rely on,
// stated here rather than read from the patterns.
struct Case {
  std::string_view pattern;
  std::size_t width;
  bool zero_before_point;
  bool has_point;
  std::size_t min_fraction;
  std::size_t max_fraction;
};

inline constexpr std::array<Case, 7> kCases = {{
    {kIdentifierPattern, kIdentifierWidth, false, false, 0, 0},
    {kWholePattern, kFieldWidth, false, false, 0, 0},
    {kTenthsPattern, kFieldWidth, false, true, 1, 1},
    {kHundredthsPattern, kFieldWidth, true, true, 2, 2},
    {kUpToHundredthsPattern, kFieldWidth, true, true, 1, 2},
    {kUpToTenThousandthsPattern, kFieldWidth, true, true, 1, 4},
    {kNoPattern, kFieldWidth, false, false, 0, 0},
}};

// Texts are at most this long, so an exponent beyond kExponentClamp settles
// the outcome (every digit far below the rounding place, or the value far
// above 1e309) and can be clamped without changing it.
inline constexpr std::size_t kSlowFormatMaxText = 4096;
inline constexpr long kExponentClamp = 10000;

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct Number {
  bool negative = false;
  std::string integer;   // digits before the point, as written out in full
  std::string fraction;  // digits after it
};

// The value of `text` written out without exponent, or nothing when the text
// is not a number.
inline std::optional<Number> Parse(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::size_t pos = 0;
  Number number;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    number.negative = text[pos] == '-';
    ++pos;
  }
  std::string mantissa_integer;
  std::string mantissa_fraction;
  while (pos < text.size() && IsDigit(text[pos])) mantissa_integer += text[pos++];
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && IsDigit(text[pos])) mantissa_fraction += text[pos++];
  }
  if (mantissa_integer.empty() && mantissa_fraction.empty()) return std::nullopt;
  long exponent = 0;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    bool exponent_negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
      exponent_negative = text[pos] == '-';
      ++pos;
    }
    if (pos == text.size() || !IsDigit(text[pos])) return std::nullopt;
    while (pos < text.size() && IsDigit(text[pos])) {
      exponent = std::min(exponent * 10 + (text[pos++] - '0'), kExponentClamp);
    }
    if (exponent_negative) exponent = -exponent;
  }
  if (pos != text.size()) return std::nullopt;

  // Place the point `exponent` places to the right of where it was written.
  const std::string digits = mantissa_integer + mantissa_fraction;
  const long point = static_cast<long>(mantissa_integer.size()) + exponent;
  if (point <= 0) {
    number.fraction = std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    number.integer = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    number.integer = digits.substr(0, static_cast<std::size_t>(point));
    number.fraction = digits.substr(static_cast<std::size_t>(point));
  }
  const auto first = number.integer.find_first_not_of('0');
  number.integer = first == std::string::npos ? "" : number.integer.substr(first);
  if (number.integer.size() > 309) return std::nullopt;  // 1e309 or more
  return number;
}

// FormatByPattern(text, format.pattern), the slow way.
inline std::string Format(std::string_view text, const Case& format) {
  if (format.pattern.empty()) return std::string(text);
  const std::optional<Number> number = Parse(text);
  if (!number) return std::string(text);

  // Round to max_fraction digits on the digit string, halves away from zero.
  std::string fraction = number->fraction + std::string(format.max_fraction + 1, '0');
  std::string digits = number->integer + fraction.substr(0, format.max_fraction);
  if (fraction[format.max_fraction] >= '5') {
    std::size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[i - 1];
    }
  }
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  std::string integer = digits.substr(0, digits.size() - format.max_fraction);
  fraction = digits.substr(digits.size() - format.max_fraction);
  integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));
  while (fraction.size() > format.min_fraction && fraction.back() == '0') fraction.pop_back();

  // A value that rounds to zero is written without a sign.
  std::string result = number->negative && !zero ? "-" : "";
  result += integer.empty() && format.zero_before_point ? "0" : integer;
  if (format.has_point) result += "." + fraction;
  return result;
}

// NormalizeField(text, format.pattern, format.width), the slow way.
inline std::string Normalize(std::string_view text, const Case& format) {
  const std::string formatted = Format(text, format);
  std::string field(format.width > formatted.size() ? format.width - formatted.size() : 0, ' ');
  return field + formatted;
}

}  // namespace quorvane::slow_format

#endif  // QUORVANE_TESTING_SLOW_NUMBER_FORMAT_H_
