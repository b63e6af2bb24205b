/*
 * Builds the report as one string, the added section first and then the removed one, each either a
 * single sentence for an empty list or a heading with one identifier per line.
 */
#include "records/change_report.h"

namespace quorvane {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

void AppendItems(std::string& report, const std::vector<std::string_view>& items) {
  for (const std::string_view item : items) {
    report += item;
    report += kLineEnd;
  }
}

}  // namespace

std::string BuildChangeReport(const ChangedIds& left, std::string_view file_word) {
  const std::string word(file_word);
  std::string report;
  // Room for identifiers of the usual width and their line ends, at once.
  constexpr std::size_t kLineBytes = 8;
  // Two added and one removed reserve 3 * 8 + 128 bytes; longer identifiers just make the string
  // grow.
  report.reserve((left.added.size() + left.removed.size()) * kLineBytes + 128);
  if (left.added.empty()) {
    report += "No CP IDs were added to " + word + " file:";
    report += kLineEnd;
  } else {
    report += "The following CP IDs were added to " + word + " file:";
    report += kLineEnd;
    AppendItems(report, left.added);
  }
  if (left.removed.empty()) {
    // No line end here, unlike a removed list, whose last identifier has one.
    report += "No CP IDs were removed from " + word + " file:";
  } else {
    report += "The following CP IDs were removed from " + word + " file:";
    report += kLineEnd;
    AppendItems(report, left.removed);
  }
  return report;
}

}  // namespace quorvane
