#ifndef QUORVANE_XML_CONTROL_POINT_TABLE_H_
#define QUORVANE_XML_CONTROL_POINT_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane {

// The values of a fixed list of attributes for every control point, in
// document order, held in one buffer: the compact form of an export that
// large runs keep in memory.
class ControlPointTable {
 public:
  // Requires that every name is ASCII.
  explicit ControlPointTable(std::vector<std::string> attribute_names)
      : names_(std::move(attribute_names)) {}

  const std::vector<std::string>& attribute_names() const noexcept { return names_; }
  std::size_t size() const noexcept { return names_.empty() ? 0 : ends_.size() / names_.size(); }

  // The value of attribute number `attribute` of control point number
  // `point` (both from 0); empty when the element has no such attribute.
  std::string_view Value(std::size_t point, std::size_t attribute) const noexcept {
    const std::size_t index = point * names_.size() + attribute;
    const std::uint64_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(text_.data() + begin, ends_[index] - begin);
  }

  // Appending a control point: one AppendValue per attribute, in order.
  void AppendValue(std::string_view value) {
    text_ += value;
    ends_.push_back(text_.size());
  }
  // For values converted straight into the buffer: the buffer to append to,
  // then EndValue to close the value.
  std::string& text() noexcept { return text_; }
  void EndValue() { ends_.push_back(text_.size()); }

 private:
  std::vector<std::string> names_;
  std::string text_;
  std::vector<std::uint64_t> ends_;  // end of each value in `text_`
};

}  // namespace quorvane

#endif  // QUORVANE_XML_CONTROL_POINT_TABLE_H_
