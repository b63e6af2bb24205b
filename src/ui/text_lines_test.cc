#include "ui/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane {
namespace {

std::vector<std::u16string> LinesOf(const std::u16string& text) {
  std::vector<std::u16string> lines;
  for (const TextLine& line : SplitLines(std::u16string_view(text)).lines) {
    lines.push_back(text.substr(line.start, line.length));
  }
  return lines;
}

TEST(SplitLinesTest, LinesEndAtLfWithTheCrBeforeItAndTheLongestIsKnown) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> lines;
    std::size_t longest;
  };
  const Case cases[] = {
      {u"Added:\r\nCP   101\r\n", {u"Added:", u"CP   101", u""}, 8},
      {u"a\nbcd", {u"a", u"bcd"}, 3},
      {u"", {u""}, 0},
      {u"\r\n\n", {u"", u"", u""}, 0},
      // A CR anywhere but just before LF belongs to its line.
      {u"a\rb\r\r\nc\r", {u"a\rb\r", u"c\r"}, 4},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(LinesOf(test.text), test.lines);
    EXPECT_EQ(SplitLines(std::u16string_view(test.text)).longest, test.longest);
  }
  // Windows' wide characters, as the report box has them.
  EXPECT_EQ(SplitLines(std::wstring_view(L"ab\r\nc")).lines.size(), 2u);
}

}  // namespace
}  // namespace quorvane
