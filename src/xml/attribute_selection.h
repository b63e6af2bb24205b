#ifndef QUORVANE_XML_ATTRIBUTE_SELECTION_H_
#define QUORVANE_XML_ATTRIBUTE_SELECTION_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// Picks the values of a fixed list of attribute names out of an element's
// attributes, as the export reader hands them on. It runs for every
// attribute of every control point, so names are told apart by their first
// byte and compared folded, without a copy. Not thread-safe.
class AttributeSelection {
 public:
  static constexpr std::size_t kMaximumNames = 64;

  // `names`: ASCII letters and digits, at most kMaximumNames of them; throws
  // std::invalid_argument otherwise.
  explicit AttributeSelection(std::span<const std::string_view> names);

  // `attributes`: name, value, name, value, ... and a null pointer, each
  // NUL-terminated UTF-8. Returns, for each chosen name, the value of the
  // first attribute with that name, ASCII letter case ignored, in
  // Windows-1252 (a character outside the code page becomes one '?'), or
  // the empty text. An ASCII value is a view of its own bytes; the rest stay
  // valid until the next call.
  std::span<const std::string_view> Select(const char* const* attributes);

 private:
  // Whether the NUL-terminated `name` is chosen name number `k`.
  bool IsName(const char* name, std::size_t k) const noexcept;

  std::vector<std::string> folded_names_;  // ASCII letters in lower case
  std::array<std::uint64_t, 256> candidates_{};  // chosen names by first byte, as bits
  std::uint64_t all_ = 0;
  std::vector<std::string_view> values_;
  std::vector<std::string> converted_;  // the values that were not ASCII
};

}  // namespace quorvane

#endif  // QUORVANE_XML_ATTRIBUTE_SELECTION_H_
