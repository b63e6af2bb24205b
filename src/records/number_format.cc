#include "records/number_format.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace quorvane {
namespace {

// Beyond this the exponent saturates: any larger value already settles the
// result (zero, or not a number), so huge exponents cost nothing.
constexpr std::int64_t kExponentLimit = std::int64_t{1} << 40;
// A value whose leading digit stands at 10^309 or above is not a number.
constexpr std::int64_t kFirstExcludedPower = 309;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal value as its significant digits and the power of ten of the
// place just left of them: value = 0.<digits> * 10^point.
struct Decimal {
  bool negative = false;
  std::string digits;  // no leading zeros; empty for zero
  std::int64_t point = 0;
};

std::optional<Decimal> ParseDecimal(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);

  std::size_t pos = 0;
  Decimal value;
  if (text[pos] == '+' || text[pos] == '-') value.negative = text[pos++] == '-';

  std::int64_t integer_digits = 0;
  bool seen_point = false;
  bool any_digit = false;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (IsDigit(c)) {
      any_digit = true;
      if (value.digits.empty() && c == '0') {
        // Zeros ahead of the first significant digit are dropped; those after
        // the point move that digit one place to the right.
        if (seen_point) --integer_digits;
        continue;
      }
      value.digits.push_back(c);
      if (!seen_point) ++integer_digits;
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
  }
  if (!any_digit) return std::nullopt;

  std::int64_t exponent = 0;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    bool exponent_negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
      exponent_negative = text[pos++] == '-';
    }
    const std::size_t exponent_start = pos;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
      if (exponent < kExponentLimit) exponent = exponent * 10 + (text[pos] - '0');
    }
    if (pos == exponent_start) return std::nullopt;
    if (exponent_negative) exponent = -exponent;
  }
  if (pos != text.size()) return std::nullopt;

  while (!value.digits.empty() && value.digits.back() == '0') value.digits.pop_back();
  value.point = integer_digits + exponent;
  if (value.digits.empty()) value.point = 0;
  if (!value.digits.empty() && value.point - 1 >= kFirstExcludedPower) return std::nullopt;
  return value;
}

struct Pattern {
  bool zero_before_point = false;
  std::size_t min_fraction = 0;
  std::size_t max_fraction = 0;
  bool has_point = false;
};

Pattern ParsePattern(std::string_view pattern) {
  Pattern parsed;
  const auto point = pattern.find('.');
  const auto integer_part = pattern.substr(0, point);
  parsed.zero_before_point = integer_part.find('0') != std::string_view::npos;
  if (point != std::string_view::npos) {
    parsed.has_point = true;
    for (char c : pattern.substr(point + 1)) {
      if (c == '0') ++parsed.min_fraction;
      if (c == '0' || c == '#') ++parsed.max_fraction;
    }
  }
  return parsed;
}

// Digits of |value| * 10^fraction_digits rounded to a whole number, halves
// away from zero, without leading zeros ("" for zero).
std::string ScaledRoundedDigits(const Decimal& value, std::size_t fraction_digits) {
  if (value.digits.empty()) return {};
  const std::int64_t kept = value.point + static_cast<std::int64_t>(fraction_digits);
  if (kept < 0) return {};
  std::string scaled;
  if (kept > 0) {
    scaled = value.digits.substr(0, static_cast<std::size_t>(
                                        std::min<std::int64_t>(kept, value.digits.size())));
    scaled.append(static_cast<std::size_t>(kept) - scaled.size(), '0');
  }
  const bool round_up = static_cast<std::size_t>(kept) < value.digits.size() &&
                        value.digits[static_cast<std::size_t>(kept)] >= '5';
  if (round_up) {
    std::size_t i = scaled.size();
    while (i > 0 && scaled[i - 1] == '9') scaled[--i] = '0';
    if (i == 0) {
      scaled.insert(scaled.begin(), '1');
    } else {
      ++scaled[i - 1];
    }
  }
  const auto first_nonzero = scaled.find_first_not_of('0');
  return first_nonzero == std::string::npos ? std::string() : scaled.substr(first_nonzero);
}

}  // namespace

std::string FormatByPattern(std::string_view text, std::string_view pattern) {
  const std::optional<Decimal> value = ParseDecimal(text);
  if (!value) return std::string(text);
  const Pattern format = ParsePattern(pattern);

  const std::string scaled = ScaledRoundedDigits(*value, format.max_fraction);
  std::string integer_part;
  std::string fraction_part;
  if (scaled.size() > format.max_fraction) {
    integer_part = scaled.substr(0, scaled.size() - format.max_fraction);
    fraction_part = scaled.substr(scaled.size() - format.max_fraction);
  } else {
    fraction_part = std::string(format.max_fraction - scaled.size(), '0') + scaled;
  }
  while (fraction_part.size() > format.min_fraction && fraction_part.back() == '0') {
    fraction_part.pop_back();
  }

  std::string result;
  if (value->negative && !scaled.empty()) result.push_back('-');
  if (!integer_part.empty()) {
    result += integer_part;
  } else if (format.zero_before_point) {
    result.push_back('0');
  }
  if (format.has_point) {
    result.push_back('.');
    result += fraction_part;
  }
  return result;
}

std::string RightJustify(std::string_view text, std::size_t width) {
  std::string justified;
  if (text.size() < width) justified.assign(width - text.size(), ' ');
  justified += text;
  return justified;
}

std::string NormalizeField(std::string_view text, std::string_view pattern, std::size_t width) {
  if (pattern.empty()) return RightJustify(text, width);
  return RightJustify(FormatByPattern(text, pattern), width);
}

}  // namespace quorvane
