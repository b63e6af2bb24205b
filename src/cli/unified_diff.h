#ifndef QUORVANE_CLI_UNIFIED_DIFF_H_
#define QUORVANE_CLI_UNIFIED_DIFF_H_

#include <string>
#include <string_view>

namespace quorvane {

// The hunks of a unified diff from `current` to `next`, with 3 lines of
// context and headers in GNU diff's form ("@@ -1,4 +1,5 @@", a count of 1
// left out, the line before an empty range), or "" when they are equal.
// Lines end in LF; a lone CR is part of its line. Each line of the diff is
// followed by CR LF, its text being the file's bytes without their line
// end, and a last line without a line end by "\ No newline at end of file".
std::string UnifiedDiffHunks(std::string_view current, std::string_view next);

}  // namespace quorvane

#endif  // QUORVANE_CLI_UNIFIED_DIFF_H_
