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
// document order, one row per point: all of the export a run keeps. Values
// lie end to end in one text, so memory is about their size.
class ControlPointTable {
 public:
  // Requires at least one name, every name ASCII.
  explicit ControlPointTable(std::vector<std::string> attribute_names)
      : names_(std::move(attribute_names)) {}

  const std::vector<std::string>& attribute_names() const noexcept { return names_; }
  // The number of control points.
  std::size_t size() const noexcept { return ends_.size() / names_.size(); }
  std::string_view Value(std::size_t point, std::size_t attribute) const noexcept {
    const std::size_t index = point * names_.size() + attribute;
    const std::uint64_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(text_).substr(begin, ends_[index] - begin);
  }

  // Makes room for about `points` rows of `value_bytes` bytes in all each.
  void Reserve(std::size_t points, std::size_t value_bytes) {
    ends_.reserve(points * names_.size());
    text_.reserve(points * value_bytes);
  }

  // A row is added value by value, in the names' order: each value's bytes
  // appended to ValueText(), then EndValue().
  std::string& ValueText() noexcept { return text_; }
  void EndValue() { ends_.push_back(text_.size()); }

 private:
  std::vector<std::string> names_;
  std::string text_;
  std::vector<std::uint64_t> ends_;  // where each value ends in `text_`
};

}  // namespace quorvane

#endif  // QUORVANE_XML_CONTROL_POINT_TABLE_H_
