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

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_NUMBER_FORMAT_H_
