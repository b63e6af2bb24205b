#include "records/number_format.h"

#include "records/number_format_general.h"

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

// Short numbers, the fields of real files, are formatted in fixed buffers
// with no string work: at most this many characters of text, and results
// that stay within the buffers; anything else takes the general path.
constexpr std::size_t kShortText = 48;
constexpr std::int64_t kShortScaled = 64;

enum class ShortOutcome { kFormatted, kNotANumber, kTooLong };

// The same steps as ParseDecimal, ScaledRoundedDigits and FormatByPattern
// below, on fixed buffers. Writes the result to `out` and its size to `size`.
ShortOutcome FormatShort(std::string_view text, const Pattern& format, char* out,
                         std::size_t& size) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  if (begin == end) return ShortOutcome::kNotANumber;
  if (end - begin > kShortText) return ShortOutcome::kTooLong;

  char digits[kShortText];
  std::size_t digit_count = 0;
  std::int64_t integer_digits = 0;
  bool seen_point = false;
  bool any_digit = false;
  bool negative = false;
  std::size_t pos = begin;
  if (text[pos] == '+' || text[pos] == '-') negative = text[pos++] == '-';
  for (; pos < end; ++pos) {
    const char c = text[pos];
    if (IsDigit(c)) {
      any_digit = true;
      if (digit_count == 0 && c == '0') {
        if (seen_point) --integer_digits;
        continue;
      }
      digits[digit_count++] = c;
      if (!seen_point) ++integer_digits;
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
  }
  if (!any_digit) return ShortOutcome::kNotANumber;
  std::int64_t exponent = 0;
  if (pos < end && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    bool exponent_negative = false;
    if (pos < end && (text[pos] == '+' || text[pos] == '-')) exponent_negative = text[pos++] == '-';
    const std::size_t exponent_start = pos;
    for (; pos < end && IsDigit(text[pos]); ++pos) {
      if (exponent < kExponentLimit) exponent = exponent * 10 + (text[pos] - '0');
    }
    if (pos == exponent_start) return ShortOutcome::kNotANumber;
    if (exponent_negative) exponent = -exponent;
  }
  if (pos != end) return ShortOutcome::kNotANumber;
  while (digit_count > 0 && digits[digit_count - 1] == '0') --digit_count;
  const std::int64_t point = digit_count == 0 ? 0 : integer_digits + exponent;
  if (digit_count != 0 && point - 1 >= kFirstExcludedPower) return ShortOutcome::kNotANumber;

  // Digits of |value| * 10^max_fraction, rounded; one spare place in front
  // for a carry.
  const auto fraction_digits = static_cast<std::int64_t>(format.max_fraction);
  const std::int64_t kept = digit_count == 0 ? -1 : point + fraction_digits;
  if (kept > kShortScaled) return ShortOutcome::kTooLong;
  char scaled_buffer[kShortScaled + 1];
  char* scaled = scaled_buffer + 1;
  std::size_t scaled_size = 0;
  if (kept >= 0) {
    const auto count = static_cast<std::size_t>(kept);
    for (; scaled_size < count; ++scaled_size) {
      scaled[scaled_size] = scaled_size < digit_count ? digits[scaled_size] : '0';
    }
    if (count < digit_count && digits[count] >= '5') {
      std::size_t i = scaled_size;
      while (i > 0 && scaled[i - 1] == '9') scaled[--i] = '0';
      if (i == 0) {
        *--scaled = '1';
        ++scaled_size;
      } else {
        ++scaled[i - 1];
      }
    }
    while (scaled_size > 0 && scaled[0] == '0') {
      ++scaled;
      --scaled_size;
    }
  }

  const std::size_t max_fraction = format.max_fraction;
  size = 0;
  if (negative && scaled_size != 0) out[size++] = '-';
  const std::size_t integer_size = scaled_size > max_fraction ? scaled_size - max_fraction : 0;
  for (std::size_t i = 0; i < integer_size; ++i) out[size++] = scaled[i];
  if (integer_size == 0 && format.zero_before_point) out[size++] = '0';
  if (format.has_point) {
    out[size++] = '.';
    // The fraction: leading zeros where the scaled digits are fewer than
    // its places, then the digits, less trailing zeros beyond the minimum.
    char fraction[kShortScaled];
    std::size_t fraction_size = 0;
    const std::size_t digits_in_fraction = scaled_size - integer_size;
    for (std::size_t i = digits_in_fraction; i < max_fraction; ++i) fraction[fraction_size++] = '0';
    for (std::size_t i = integer_size; i < scaled_size; ++i) fraction[fraction_size++] = scaled[i];
    while (fraction_size > format.min_fraction && fraction[fraction_size - 1] == '0') --fraction_size;
    for (std::size_t i = 0; i < fraction_size; ++i) out[size++] = fraction[i];
  }
  return ShortOutcome::kFormatted;
}

}  // namespace

std::string FormatByPattern(std::string_view text, std::string_view pattern) {
  std::string formatted;
  AppendNormalizedField(formatted, text, pattern, 0);
  return formatted;
}

std::string FormatByPatternGeneral(std::string_view text, std::string_view pattern) {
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
  std::string field;
  AppendNormalizedField(field, text, pattern, width);
  return field;
}

void AppendNormalizedField(std::string& out, std::string_view text, std::string_view pattern,
                           std::size_t width) {
  auto append_justified = [&out, width](std::string_view field) {
    if (field.size() < width) out.append(width - field.size(), ' ');
    out += field;
  };
  if (pattern.empty()) return append_justified(text);
  const Pattern format = ParsePattern(pattern);
  // Sign, digits, a point and a fraction of the pattern's size at most.
  char formatted[kShortScaled + 8 + 16];
  std::size_t size = 0;
  if (format.max_fraction <= 16) {
    switch (FormatShort(text, format, formatted, size)) {
      case ShortOutcome::kFormatted:
        return append_justified(std::string_view(formatted, size));
      case ShortOutcome::kNotANumber:
        return append_justified(text);
      case ShortOutcome::kTooLong:
        break;
    }
  }
  append_justified(FormatByPatternGeneral(text, pattern));
}

}  // namespace quorvane
