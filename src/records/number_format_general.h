#ifndef QUORVANE_RECORDS_NUMBER_FORMAT_GENERAL_H_
#define QUORVANE_RECORDS_NUMBER_FORMAT_GENERAL_H_

#include <string>
#include <string_view>

namespace quorvane {

// FormatByPattern by its general path alone, for numbers of any length.
// FormatByPattern takes a faster path for short numbers; tests hold the two
// to the same results.
std::string FormatByPatternGeneral(std::string_view text, std::string_view pattern);

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_NUMBER_FORMAT_GENERAL_H_
