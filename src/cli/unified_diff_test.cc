#include "cli/unified_diff.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane {
namespace {

// Lines "1" to "20" with LF, line `changed` (and `also`) replaced by "x".
std::string Numbers(int changed = 0, int also = 0) {
  std::string text;
  for (int line = 1; line <= 20; ++line) {
    text += (line == changed || line == also ? "x" : std::to_string(line)) + "\n";
  }
  return text;
}

// The hunks as GNU diff -u writes them, lines ending in CR LF as the report's.
TEST(UnifiedDiffTest, HunkTable) {
  struct Case {
    const char* name;
    std::string current;
    std::string next;
    std::string hunks;
  };
  const Case cases[] = {
      {"equal", Numbers(), Numbers(), ""},
      {"one line each", "a\r\n", "b\r\n", "@@ -1 +1 @@\r\n-a\r\n+b\r\n"},
      {"from nothing", "", "a\r\nb\r\n", "@@ -0,0 +1,2 @@\r\n+a\r\n+b\r\n"},
      {"to nothing", "a\nb\n", "", "@@ -1,2 +0,0 @@\r\n-a\r\n-b\r\n"},
      {"removed before added", "a\nb\nc\n", "x\nb\ny\n",
       "@@ -1,3 +1,3 @@\r\n-a\r\n+x\r\n b\r\n-c\r\n+y\r\n"},
      {"lone CR stays in its line", "a\rb\r\nc\r\n", "a\rb\r\nd\r\n", "@@ -1,2 +1,2 @@\r\n a\rb\r\n-c\r\n+d\r\n"},
      {"no line end at the end", "a\nb", "a\nb\r\n",
       "@@ -1,2 +1,2 @@\r\n a\r\n-b\r\n\\ No newline at end of file\r\n+b\r\n"},
      // Changes six lines apart share a hunk; seven apart do not.
      {"one hunk", Numbers(5, 12), Numbers(),
       "@@ -2,14 +2,14 @@\r\n 2\r\n 3\r\n 4\r\n-x\r\n+5\r\n 6\r\n 7\r\n 8\r\n 9\r\n 10\r\n 11\r\n-x\r\n+12\r\n"
       " 13\r\n 14\r\n 15\r\n"},
      {"two hunks", Numbers(5, 13), Numbers(),
       "@@ -2,7 +2,7 @@\r\n 2\r\n 3\r\n 4\r\n-x\r\n+5\r\n 6\r\n 7\r\n 8\r\n"
       "@@ -10,7 +10,7 @@\r\n 10\r\n 11\r\n 12\r\n-x\r\n+13\r\n 14\r\n 15\r\n 16\r\n"},
      {"at both ends", Numbers(1, 20), Numbers(),
       "@@ -1,4 +1,4 @@\r\n-x\r\n+1\r\n 2\r\n 3\r\n 4\r\n@@ -17,4 +17,4 @@\r\n 17\r\n 18\r\n 19\r\n-x\r\n+20\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnifiedDiffHunks(c.current, c.next), c.hunks) << c.name;
  }
}

}  // namespace
}  // namespace quorvane
