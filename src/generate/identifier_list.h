#ifndef QUORVANE_GENERATE_IDENTIFIER_LIST_H_
#define QUORVANE_GENERATE_IDENTIFIER_LIST_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// Identifiers in order, end to end in one text: a few bytes each however
// many there are. Each is kept without the spaces that pad it in a record.
class IdentifierList {
 public:
  void Add(std::string_view id) {
    const std::size_t first = id.find_first_not_of(' ');
    id = first == std::string_view::npos ? std::string_view() : id.substr(first);
    id = id.substr(0, id.find_last_not_of(' ') + 1);
    text_ += id;
    ends_.push_back(text_.size());
  }
  std::size_t Count() const noexcept { return ends_.size(); }
  // Requires index < Count(); Windows-1252 text.
  std::string_view operator[](std::size_t index) const noexcept {
    const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(text_).substr(begin, ends_[index] - begin);
  }

 private:
  std::string text_;
  std::vector<std::size_t> ends_;
};

}  // namespace quorvane

#endif  // QUORVANE_GENERATE_IDENTIFIER_LIST_H_
