#include "records/change_report.h"

namespace quorvane {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

void AppendItems(std::string& report, const KeyedCollection& collection) {
  for (std::size_t i = 1; i <= collection.Count(); ++i) {
    report += collection.Item(i);
    report += kLineEnd;
  }
}

}  // namespace

std::string BuildChangeReport(const KeyedCollection& gis, const KeyedCollection& file,
                              std::string_view fileWord) {
  const std::string word(fileWord);
  std::string report;
  // Room for identifiers of the usual width and their line ends, at once.
  constexpr std::size_t kLineBytes = 8;
  report.reserve((gis.Count() + file.Count()) * kLineBytes + 128);
  if (gis.Count() == 0) {
    report += "No CP IDs were added to " + word + " file:";
    report += kLineEnd;
  } else {
    report += "The following CP IDs were added to " + word + " file:";
    report += kLineEnd;
    AppendItems(report, gis);
  }
  if (file.Count() == 0) {
    report += "No CP IDs were removed from " + word + " file:";
  } else {
    report += "The following CP IDs were removed from " + word + " file:";
    report += kLineEnd;
    AppendItems(report, file);
  }
  return report;
}

}  // namespace quorvane
