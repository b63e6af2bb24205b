#ifndef QUORVANE_RECORDS_COLUMNS_H_
#define QUORVANE_RECORDS_COLUMNS_H_

#include <cstddef>
#include <string_view>

namespace quorvane {

// Up to `length` characters of `line` from 1-based column `start`; empty when
// `start` lies beyond the end. The view points into `line`.
constexpr std::string_view Mid(std::string_view line, std::size_t start, std::size_t length) {
  if (start == 0 || start > line.size()) return {};
  return line.substr(start - 1, length);
}

// The first `count` characters, or the whole line when it is shorter.
constexpr std::string_view Left(std::string_view line, std::size_t count) {
  return line.substr(0, count);
}

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_COLUMNS_H_
