#ifndef QUORVANE_TESTING_SAMPLE_REPORT_H_
#define QUORVANE_TESTING_SAMPLE_REPORT_H_

#include <string>

namespace quorvane {

// A report of `lines` lines shaped like a run's (Windows-1252, CR LF between
// lines): headers, then identifiers right-justified to six characters.
inline std::string MakeSampleReport(int lines) {
  std::string report = "The following CP IDs were added to DAT file:";
  for (int i = 1; i < lines / 2; ++i) report += "\r\n" + std::string(6 - std::to_string(i).size(), ' ') + std::to_string(i);
  report += "\r\nThe following CP IDs were removed from DAT file:";
  for (int i = lines / 2 + 1; i < lines; ++i) report += "\r\n" + std::to_string(900000 + i);
  return report;
}

}  // namespace quorvane

#endif  // QUORVANE_TESTING_SAMPLE_REPORT_H_
