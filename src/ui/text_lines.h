#ifndef QUORVANE_UI_TEXT_LINES_H_
#define QUORVANE_UI_TEXT_LINES_H_

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace quorvane {

// One line of a text: where it starts and how many characters it has, its
// line end left out.
struct TextLine {
  std::size_t start;
  std::size_t length;
};

// A text's lines and the length of its longest, so that a report box can be
// sized without measuring each line.
struct TextLines {
  std::vector<TextLine> lines;
  std::size_t longest = 0;
};

// Splits `text` in one pass: a line ends at LF, and a CR just before that LF
// belongs to the line end. A text ending in LF has an empty last line; the
// empty text is one empty line. Works on the report box's own characters
// (char16_t for Qt, wchar_t for Windows), so that no copy is made.
template <typename Char>
TextLines SplitLines(std::basic_string_view<Char> text) {
  TextLines split;
  std::size_t start = 0;
  const auto add = [&split, &start](std::size_t end) {
    split.lines.push_back({start, end - start});
    split.longest = std::max(split.longest, end - start);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != Char('\n')) continue;
    add(i > start && text[i - 1] == Char('\r') ? i - 1 : i);
    start = i + 1;
  }
  add(text.size());
  return split;
}

}  // namespace quorvane

#endif  // QUORVANE_UI_TEXT_LINES_H_
