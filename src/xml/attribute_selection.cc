#include "xml/attribute_selection.h"

#include <bit>
#include <stdexcept>

#include "text/windows1252_from_utf8.h"

namespace quorvane {
namespace {

constexpr bool IsAsciiLetterOrDigit(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

constexpr char LowerAscii(char c) noexcept {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

AttributeSelection::AttributeSelection(std::span<const std::string_view> names)
    : values_(names.size()), converted_(names.size()) {
  if (names.size() > kMaximumNames) throw std::invalid_argument("more than 64 attribute names");
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string_view name = names[k];
    if (name.empty()) throw std::invalid_argument("an empty attribute name");
    std::string& folded = folded_names_.emplace_back();
    for (const char c : name) {
      if (!IsAsciiLetterOrDigit(c)) throw std::invalid_argument("an attribute name not ASCII");
      folded += LowerAscii(c);
    }
    const std::uint64_t bit = std::uint64_t{1} << k;
    const char first = folded[0];
    candidates_[static_cast<unsigned char>(first)] |= bit;
    if (first >= 'a' && first <= 'z') {
      candidates_[static_cast<unsigned char>(first - 'a' + 'A')] |= bit;
    }
    all_ |= bit;
  }
}

// A chosen name holds letters and digits only, and a byte of a name in the
// document ORed with 0x20 equals a lower-case letter only if it is that
// letter in either case, or a digit only if it is that digit (bytes 0x10 to
// 0x19 cannot be in a name): so one OR per byte folds it.
bool AttributeSelection::IsName(const char* name, std::size_t k) const noexcept {
  const std::string& folded = folded_names_[k];
  for (std::size_t i = 0; i < folded.size(); ++i) {
    if (static_cast<char>(name[i] | 0x20) != folded[i]) return false;
  }
  return name[folded.size()] == '\0';
}

bool AttributeSelection::Offer(const char* name, std::string_view value) {
  for (std::uint64_t candidates = candidates_[static_cast<unsigned char>(name[0])] & unmatched_;
       candidates != 0; candidates &= candidates - 1) {
    const auto k = static_cast<std::size_t>(std::countr_zero(candidates));
    if (!IsName(name, k)) continue;
    std::size_t ascii = 0;
    while (ascii < value.size() && static_cast<unsigned char>(value[ascii]) < 0x80) ++ascii;
    if (ascii == value.size()) {
      values_[k] = value;
    } else {
      converted_[k].assign(value.data(), ascii);
      AppendWindows1252FromUtf8(converted_[k], value.substr(ascii));
      values_[k] = converted_[k];
    }
    const std::uint64_t bit = std::uint64_t{1} << k;
    unmatched_ &= ~bit;
    matched_ |= bit;
  }
  return unmatched_ != 0;
}

std::span<const std::string_view> AttributeSelection::Values() noexcept {
  for (std::uint64_t absent = all_ & ~matched_; absent != 0; absent &= absent - 1) {
    values_[static_cast<std::size_t>(std::countr_zero(absent))] = std::string_view();
  }
  return values_;
}

}  // namespace quorvane
