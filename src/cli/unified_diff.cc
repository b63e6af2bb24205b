#include "cli/unified_diff.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace quorvane {
namespace {

// The lines of `text`, each with its line end (the last may have none).
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::size_t size = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(0, size));
    text.remove_prefix(size);
  }
  return lines;
}

// A range of a hunk header: GNU diff leaves out a count of 1 and names the
// line before an empty range.
std::string Range(long long start, long long count) {
  if (count == 0) return std::to_string(start - 1) + ",0";
  if (count == 1) return std::to_string(start);
  return std::to_string(start) + "," + std::to_string(count);
}

void AppendLine(std::string& diff, char mark, std::string_view line) {
  diff += mark;
  if (line.ends_with('\n')) {
    line.remove_suffix(line.ends_with("\r\n") ? 2 : 1);
    diff.append(line).append("\r\n");
  } else {
    diff.append(line).append("\r\n\\ No newline at end of file\r\n");
  }
}

constexpr std::size_t kContext = 3;

using Edit = std::pair<std::string_view, dtl::elemInfo>;

bool IsChange(const Edit& edit) { return edit.second.type != dtl::SES_COMMON; }

// Appends edits [begin, end) with the lines removed in each run of changes
// before the lines added, as GNU diff shows them.
void AppendEdits(std::string& text, const std::vector<Edit>& edits, std::size_t begin, std::size_t end) {
  for (std::size_t at = begin; at < end;) {
    if (!IsChange(edits[at])) {
      AppendLine(text, ' ', edits[at++].first);
      continue;
    }
    std::size_t run_end = at;
    while (run_end < end && IsChange(edits[run_end])) ++run_end;
    for (const dtl::edit_t type : {dtl::SES_DELETE, dtl::SES_ADD}) {
      for (std::size_t i = at; i < run_end; ++i) {
        if (edits[i].second.type == type) AppendLine(text, type == dtl::SES_ADD ? '+' : '-', edits[i].first);
      }
    }
    at = run_end;
  }
}

}  // namespace

std::string UnifiedDiffHunks(std::string_view current, std::string_view next) {
  if (current == next) return {};
  // dtl finds the shortest edit script; the hunks are grouped as GNU diff
  // groups them: changes at most twice the context apart share a hunk.
  dtl::Diff<std::string_view, std::vector<std::string_view>> diff(Lines(current), Lines(next));
  diff.compose();
  const std::vector<Edit> edits = diff.getSes().getSequence();
  // How many lines of each file come before each edit.
  std::vector<long long> current_before(edits.size() + 1, 0);
  std::vector<long long> next_before(edits.size() + 1, 0);
  for (std::size_t i = 0; i < edits.size(); ++i) {
    current_before[i + 1] = current_before[i] + (edits[i].second.type != dtl::SES_ADD ? 1 : 0);
    next_before[i + 1] = next_before[i] + (edits[i].second.type != dtl::SES_DELETE ? 1 : 0);
  }
  std::string text;
  for (std::size_t done = 0;;) {
    std::size_t change = done;
    while (change < edits.size() && !IsChange(edits[change])) ++change;
    if (change == edits.size()) break;
    const std::size_t begin = change >= done + kContext ? change - kContext : done;
    std::size_t end = change;
    for (;;) {
      while (end < edits.size() && IsChange(edits[end])) ++end;
      std::size_t next_change = end;
      while (next_change < edits.size() && !IsChange(edits[next_change])) ++next_change;
      if (next_change == edits.size() || next_change - end > 2 * kContext) break;
      end = next_change;
    }
    end = std::min(edits.size(), end + kContext);
    text += "@@ -" + Range(current_before[begin] + 1, current_before[end] - current_before[begin]) + " +" +
            Range(next_before[begin] + 1, next_before[end] - next_before[begin]) + " @@\r\n";
    AppendEdits(text, edits, begin, end);
    done = end;
  }
  return text;
}

}  // namespace quorvane
