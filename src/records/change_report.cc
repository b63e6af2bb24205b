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

std::string BuildChangeReport(const Reconciled& left, std::string_view fileWord) {
  const std::vector<std::string_view>& gis = left.gis;
  const std::vector<std::string_view>& file = left.file;
  const std::string word(fileWord);
  std::string report;
  // Room for identifiers of the usual width and their line ends, at once.
  constexpr std::size_t kLineBytes = 8;
  report.reserve((gis.size() + file.size()) * kLineBytes + 128);
  if (gis.size() == 0) {
    report += "No CP IDs were added to " + word + " file:";
    report += kLineEnd;
  } else {
    report += "The following CP IDs were added to " + word + " file:";
    report += kLineEnd;
    AppendItems(report, gis);
  }
  if (file.size() == 0) {
    report += "No CP IDs were removed from " + word + " file:";
  } else {
    report += "The following CP IDs were removed from " + word + " file:";
    report += kLineEnd;
    AppendItems(report, file);
  }
  return report;
}

}  // namespace quorvane
