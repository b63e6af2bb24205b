#ifndef QUORVANE_RECORDS_NUMBER_FORMAT_H_
#define QUORVANE_RECORDS_NUMBER_FORMAT_H_

#include <string>
#include <string_view>

namespace quorvane {

// Numeric patterns used by the record fields.
inline constexpr std::string_view kIdentifierPattern = "######";
inline constexpr std::string_view kWholePattern = "########";
inline constexpr std::string_view kTenthsPattern = "######.0";
inline constexpr std::string_view kHundredthsPattern = "####0.00";
inline constexpr std::string_view kUpToHundredthsPattern = "####0.0#";
inline constexpr std::string_view kUpToTenThousandthsPattern = "##0.0###";
// A field written without a numeric pattern: right-justified only.
inline constexpr std::string_view kNoPattern = "";

inline constexpr std::size_t kIdentifierWidth = 6;
inline constexpr std::size_t kFieldWidth = 8;

// Applies a pattern of '#' and '0' placeholders with at most one '.'.
// `text` is a number when, spaces around it ignored, it is an optional sign,
// digits with at most one '.', and an optional exponent, and its magnitude is
// below 1e309. A number is rounded on its decimal digits (halves away from
// zero) to the pattern's fraction digits and written without grouping; any
// other text is returned unchanged. Time and memory are linear in `text`.
std::string FormatByPattern(std::string_view text, std::string_view pattern);

// Prepends spaces up to `width`; a longer text is returned whole.
std::string RightJustify(std::string_view text, std::size_t width);

// RightJustify(FormatByPattern(text, pattern), width); an empty pattern
// (kNoPattern) skips the numeric stage.
std::string NormalizeField(std::string_view text, std::string_view pattern, std::size_t width);

// Appends NormalizeField(text, pattern, width) to `out`, with no allocation
// for fields of usual length.
void AppendNormalizedField(std::string& out, std::string_view text, std::string_view pattern,
                           std::size_t width);

// A pattern and a width read once, for fields normalized by the million.
class FieldFormat {
 public:
  // `pattern` as for NormalizeField; kNoPattern for right-justification alone.
  constexpr explicit FieldFormat(std::string_view pattern, std::size_t width) noexcept
      : pattern_(Parse(pattern)), numeric_(!pattern.empty()), width_(width) {}

  std::size_t width() const noexcept { return width_; }
  // Appends NormalizeField(text, pattern, width) to `out`.
  void Append(std::string& out, std::string_view text) const;
  // Writes NormalizeField(text, pattern, width) to columns[0, width) and
  // returns true when it is at most `width` bytes, which is then exactly
  // `width`; otherwise writes nothing and returns false (Append tells it).
  bool WriteColumns(std::string_view text, char* columns) const;

  struct Pattern {
    bool zero_before_point = false;
    std::size_t min_fraction = 0;
    std::size_t max_fraction = 0;
    bool has_point = false;
  };

 private:
  static constexpr Pattern Parse(std::string_view pattern) noexcept {
    // The first '.' ends the integer part.
    Pattern parsed;
    for (const char c : pattern) {
      if (!parsed.has_point) {
        parsed.has_point = c == '.';
        parsed.zero_before_point = parsed.zero_before_point || c == '0';
      } else {
        if (c == '0') ++parsed.min_fraction;
        if (c == '0' || c == '#') ++parsed.max_fraction;
      }
    }
    return parsed;
  }

  Pattern pattern_;
  bool numeric_;
  std::size_t width_;
};

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_NUMBER_FORMAT_H_
