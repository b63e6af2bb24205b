#include "records/number_format.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace quorvane {
namespace {

// Beyond this the exponent saturates: any larger value already settles the
// result (zero, or not a number), so huge exponents cost nothing.
constexpr std::int64_t kExponentLimit = std::int64_t{1} << 40;
// A value whose leading digit stands at 10^309 or above is not a number.
constexpr std::int64_t kFirstExcludedPower = 309;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number as written in a text: value = 0.<digits> * 10^point, where the
// digits are its significant ones (no leading or trailing zeros), read in
// place from the text with its '.' skipped, so that nothing is copied.
struct Decimal {
  std::string_view text;
  bool negative = false;
  std::size_t first = 0;                     // where the first digit stands
  std::size_t dot = std::string_view::npos;  // where a '.' after it stands
  std::size_t count = 0;                     // digits; 0 for zero
  std::int64_t point = 0;

  // Significant digit number `k`, from 0.
  char Digit(std::size_t k) const {
    const std::size_t at = first + k;
    return text[at < dot ? at : at + 1];
  }
};

// `text` without the spaces around it; empty when it is all spaces.
std::string_view TrimSpaces(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  return text.substr(begin, end - begin);
}

std::optional<Decimal> ParseDecimal(std::string_view text) {
  text = TrimSpaces(text);
  if (text.empty()) return std::nullopt;

  Decimal value;
  value.text = text;
  std::size_t pos = 0;
  if (text[pos] == '+' || text[pos] == '-') value.negative = text[pos++] == '-';

  std::int64_t integer_digits = 0;
  std::size_t since_first = 0;  // digits read from the first significant one on
  bool seen_point = false;
  bool any_digit = false;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (IsDigit(c)) {
      any_digit = true;
      if (since_first == 0) {
        // Zeros ahead of the first significant digit are dropped; those after
        // the point move that digit one place to the right.
        if (c == '0') {
          if (seen_point) --integer_digits;
          continue;
        }
        value.first = pos;
      }
      ++since_first;
      if (c != '0') value.count = since_first;  // trailing zeros are not counted
      if (!seen_point) ++integer_digits;
    } else if (c == '.' && !seen_point) {
      seen_point = true;
      if (since_first != 0) value.dot = pos;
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

  if (value.count != 0) value.point = integer_digits + exponent;
  if (value.count != 0 && value.point - 1 >= kFirstExcludedPower) return std::nullopt;
  return value;
}

using Pattern = FieldFormat::Pattern;

// Where a normalized field goes: the end of a text, or columns of their own.
class TextOut {
 public:
  explicit TextOut(std::string& text) : text_(text) {}
  void Append(const char* data, std::size_t size, std::size_t width) {
    if (size < width) text_.append(width - size, ' ');
    text_.append(data, size);
  }

 private:
  std::string& text_;
};

// Copies `size` bytes, at most kSmallest, in at most two overlapping moves.
constexpr std::size_t kSmallest = 16;
inline void CopySmall(char* to, const char* from, std::size_t size) noexcept {
  if (size >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else if (size > 0) {
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  }
}

class ColumnsOut {
 public:
  explicit ColumnsOut(char* columns) : columns_(columns) {}
  void Append(const char* data, std::size_t size, std::size_t width) {
    fits_ = size <= width;
    if (!fits_) return;
    if (width > kSmallest) {
      std::memset(columns_, ' ', width - size);
      std::memcpy(columns_ + (width - size), data, size);
      return;
    }
    // A field is a few bytes: copies of sizes the compiler knows, not two
    // library calls per field.
    char spaces[kSmallest];
    std::memset(spaces, ' ', kSmallest);
    CopySmall(columns_, spaces, width);
    CopySmall(columns_ + (width - size), data, size);
  }
  bool fits() const { return fits_; }

 private:
  char* columns_;
  bool fits_ = false;
};

// Whether `text`, without spaces around it, is already what `format` writes
// for its value: plain digits without a needless leading zero, and with a
// point where the pattern has one, as many fraction digits as it allows
// without trailing zeros past its minimum. Most fields of existing records
// are, and are then copied as they stand.
bool IsAsFormatted(std::string_view text, const Pattern& format) {
  // Short enough that the value cannot reach the limit of numbers.
  constexpr std::size_t kLongest = 40;
  if (text.size() > kLongest) return false;
  std::size_t point = 0;
  while (point < text.size() && IsDigit(text[point])) ++point;
  const std::string_view integer = text.substr(0, point);
  if (integer.empty()) return false;
  // A zero integer part is written only where the pattern asks for it.
  if (integer[0] == '0' && (integer.size() > 1 || !format.zero_before_point)) return false;
  if (point == text.size()) return !format.has_point;
  if (!format.has_point || text[point] != '.') return false;
  const std::string_view fraction = text.substr(point + 1);
  if (fraction.size() < format.min_fraction || fraction.size() > format.max_fraction) return false;
  for (const char c : fraction) {
    if (!IsDigit(c)) return false;
  }
  return fraction.size() == format.min_fraction || fraction.back() != '0';
}

// Room ScaledRoundedDigits needs: a carry, the places up to 10^309, and the
// fraction's.
constexpr std::size_t ScaledRoom(std::size_t fraction_digits) {
  return 1 + static_cast<std::size_t>(kFirstExcludedPower) + fraction_digits;
}

// The digits of |value| * 10^fraction_digits rounded to a whole number,
// halves away from zero, without leading zeros (empty for zero), written into
// `buffer` of ScaledRoom(fraction_digits) bytes.
std::string_view ScaledRoundedDigits(const Decimal& value, std::size_t fraction_digits,
                                     char* buffer) {
  const std::int64_t kept = value.point + static_cast<std::int64_t>(fraction_digits);
  if (value.count == 0 || kept < 0) return {};
  char* scaled = buffer + 1;  // buffer[0] is room for a carry
  auto size = static_cast<std::size_t>(kept);
  for (std::size_t i = 0; i < size; ++i) scaled[i] = i < value.count ? value.Digit(i) : '0';
  if (size < value.count && value.Digit(size) >= '5') {
    std::size_t i = size;
    while (i > 0 && scaled[i - 1] == '9') scaled[--i] = '0';
    if (i == 0) {
      *--scaled = '1';
      ++size;
    } else {
      ++scaled[i - 1];
    }
  }
  // The first digit is significant, or a carry: no leading zeros.
  return {scaled, size};
}

// Writes `value` as `format` writes it, right-justified to `width`.
template <typename Out>
void WriteFormatted(Out& out, const Decimal& value, const Pattern& format, std::size_t width) {
  // Room for the scaled digits, then for the text made of them, which adds
  // at most a sign, a zero and a point to as many places.
  const std::size_t max_fraction = format.max_fraction;
  const std::size_t room_needed = 2 * ScaledRoom(max_fraction) + 2;
  char usual_room[2 * ScaledRoom(16) + 2];
  std::string large_room;
  char* room = usual_room;
  if (room_needed > sizeof usual_room) {
    large_room.resize(room_needed);
    room = large_room.data();
  }
  const std::string_view scaled = ScaledRoundedDigits(value, max_fraction, room);
  char* const text = room + ScaledRoom(max_fraction);
  std::size_t size = 0;

  if (value.negative && !scaled.empty()) text[size++] = '-';
  const std::size_t integer_size = scaled.size() > max_fraction ? scaled.size() - max_fraction : 0;
  for (std::size_t i = 0; i < integer_size; ++i) text[size++] = scaled[i];
  if (integer_size == 0 && format.zero_before_point) text[size++] = '0';
  if (format.has_point) {
    // Zeros in front where the scaled digits are fewer than the fraction's
    // places, then the digits, less trailing zeros beyond the minimum.
    text[size++] = '.';
    const std::size_t fraction_start = size;
    for (std::size_t i = scaled.size() - integer_size; i < max_fraction; ++i) text[size++] = '0';
    for (std::size_t i = integer_size; i < scaled.size(); ++i) text[size++] = scaled[i];
    while (size - fraction_start > format.min_fraction && text[size - 1] == '0') --size;
  }
  out.Append(text, size, width);
}

constexpr std::uint64_t kPowersOfTen[] = {1,       10,       100,       1000,       10000,
                                          100000,  1000000,  10000000,  100000000,  1000000000,
                                          10000000000ULL, 100000000000ULL, 1000000000000ULL,
                                          10000000000000ULL, 100000000000000ULL,
                                          1000000000000000ULL};

// Where `text` stops being spaces from `at` on, eight bytes at a time where
// the platform's byte order allows.
std::size_t SkipSpaces(std::string_view text, std::size_t at) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kSpaces = 0x2020202020202020ULL;
    while (at + 8 <= text.size()) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + at, 8);
      if (const std::uint64_t other = word ^ kSpaces; other != 0) {
        return at + static_cast<std::size_t>(std::countr_zero(other) / 8);
      }
      at += 8;
    }
  }
  while (at < text.size() && text[at] == ' ') ++at;
  return at;
}

enum class QuickResult { kWritten, kNotANumber, kUndecided };

// The usual field, a short decimal without an exponent, read in one pass
// and formatted with 64-bit integers as WriteFormatted would. Says when the
// text cannot be a number at all; leaves exponents, long mantissas and
// patterns of many places to the general path.
template <typename Out>
QuickResult WriteShortDecimal(Out& out, std::string_view text, const Pattern& format,
                              std::size_t width) {
  // Digits that, with the pattern's fraction places, still fit 64 bits.
  constexpr std::size_t kMostDigits = 15;
  constexpr std::size_t kMostFraction = 4;
  if (format.max_fraction > kMostFraction) return QuickResult::kUndecided;
  std::size_t at = SkipSpaces(text, 0);
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // Digit runs before and after the point; a mantissa of too many digits
  // may wrap, and is then left to the general path.
  std::uint64_t mantissa = 0;
  const auto read_digits = [&text, &at, &mantissa] {
    const std::size_t start = at;
    for (; at < text.size(); ++at) {
      const auto digit = static_cast<unsigned char>(text[at] - '0');
      if (digit > 9) break;
      mantissa = mantissa * 10 + digit;
    }
    return at - start;
  };
  const std::size_t first = at;
  std::size_t digits = read_digits();
  const std::size_t integer_digits = digits;
  std::size_t fraction = 0;
  const bool point = at < text.size() && text[at] == '.';
  if (point) {
    ++at;
    fraction = read_digits();
    digits += fraction;
  }
  const std::size_t last = at;
  if (digits > kMostDigits) return QuickResult::kUndecided;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) return QuickResult::kUndecided;
  if (digits == 0 || SkipSpaces(text, at) != text.size()) return QuickResult::kNotANumber;
  // Most fields are already as the pattern writes them (the files this
  // program wrote): unsigned, no needless zero in front, the point and the
  // fraction places the pattern asks for. They are copied as they stand.
  const bool plain_integer = integer_digits != 0 && (text[first] != '0'
                                                     ? true
                                                     : integer_digits == 1 && format.zero_before_point);
  if (first != 0 && (text[first - 1] == '+' || text[first - 1] == '-')) {
    // A sign is written only for a negative value, which the general form
    // below handles.
  } else if (plain_integer && point == format.has_point &&
             (!point || (fraction >= format.min_fraction && fraction <= format.max_fraction &&
                         (fraction == format.min_fraction || text[last - 1] != '0')))) {
    out.Append(text.data() + first, last - first, width);
    return QuickResult::kWritten;
  }
  const std::size_t places = format.max_fraction;
  std::uint64_t scaled = 0;
  if (fraction <= places) {
    scaled = mantissa * kPowersOfTen[places - fraction];
  } else {
    // Halves away from zero: the sign is written apart.
    const std::uint64_t divisor = kPowersOfTen[fraction - places];
    scaled = mantissa / divisor + ((mantissa % divisor) * 2 >= divisor ? 1 : 0);
  }
  // Written from its end: fraction, point, integer part, sign.
  char text_out[32];
  char* const end = text_out + sizeof text_out;
  char* start = end;
  std::uint64_t rest = scaled;
  if (format.has_point) {
    // Trailing zeros beyond the minimum are left out.
    std::size_t kept = places;
    while (kept > format.min_fraction && rest % 10 == 0) {
      rest /= 10;
      --kept;
    }
    for (std::size_t i = 0; i < kept; ++i) {
      const std::uint64_t tens = rest / 10;
      *--start = static_cast<char>('0' + (rest - tens * 10));
      rest = tens;
    }
    *--start = '.';
  }
  if (rest != 0) {
    while (rest != 0) {
      const std::uint64_t tens = rest / 10;
      *--start = static_cast<char>('0' + (rest - tens * 10));
      rest = tens;
    }
  } else if (format.zero_before_point) {
    *--start = '0';
  }
  if (negative && scaled != 0) *--start = '-';
  out.Append(start, static_cast<std::size_t>(end - start), width);
  return QuickResult::kWritten;
}

template <typename Out>
void WriteNormalized(Out& out, std::string_view text, const Pattern* format, std::size_t width) {
  if (format != nullptr) {
    switch (WriteShortDecimal(out, text, *format, width)) {
      case QuickResult::kWritten:
        return;
      case QuickResult::kNotANumber:
        return out.Append(text.data(), text.size(), width);
      case QuickResult::kUndecided:
        break;
    }
    if (const std::string_view trimmed = TrimSpaces(text); IsAsFormatted(trimmed, *format)) {
      text = trimmed;
    } else if (const std::optional<Decimal> value = ParseDecimal(text)) {
      return WriteFormatted(out, *value, *format, width);
    }
  }
  out.Append(text.data(), text.size(), width);
}

}  // namespace

void FieldFormat::Append(std::string& out, std::string_view text) const {
  TextOut to(out);
  WriteNormalized(to, text, numeric_ ? &pattern_ : nullptr, width_);
}

bool FieldFormat::WriteColumns(std::string_view text, char* columns) const {
  ColumnsOut to(columns);
  WriteNormalized(to, text, numeric_ ? &pattern_ : nullptr, width_);
  return to.fits();
}

std::string FormatByPattern(std::string_view text, std::string_view pattern) {
  std::string formatted;
  AppendNormalizedField(formatted, text, pattern, 0);
  return formatted;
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
  FieldFormat(pattern, width).Append(out, text);
}

}  // namespace quorvane
