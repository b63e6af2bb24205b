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

  // Starts on a new element's attributes.
  void Begin() noexcept {
    unmatched_ = all_;
    matched_ = 0;
  }
  // Offers the attribute `name` (NUL-terminated) with the UTF-8 `value`, in
  // the element's order. Returns false once every chosen name has its
  // value: later attributes need not be offered.
  bool Offer(const char* name, std::string_view value);
  // For each chosen name, the value of the first attribute offered with
  // that name, ASCII letter case ignored, in Windows-1252 (a character
  // outside the code page becomes one '?'), or the empty text. An ASCII
  // value is a view of the offered bytes; the rest stay valid until the
  // next Begin.
  std::span<const std::string_view> Values() noexcept;

 private:
  // Whether the NUL-terminated `name` is chosen name number `k`.
  bool IsName(const char* name, std::size_t k) const noexcept;

  std::vector<std::string> folded_names_;  // ASCII letters in lower case
  std::array<std::uint64_t, 256> candidates_{};  // chosen names by first byte, as bits
  std::uint64_t all_ = 0;
  std::uint64_t unmatched_ = 0;  // of this element
  std::uint64_t matched_ = 0;
  std::vector<std::string_view> values_;
  std::vector<std::string> converted_;  // the values that were not ASCII
};

}  // namespace quorvane

#endif  // QUORVANE_XML_ATTRIBUTE_SELECTION_H_
