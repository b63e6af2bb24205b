#ifndef QUORVANE_RECORDS_CHANGE_REPORT_H_
#define QUORVANE_RECORDS_CHANGE_REPORT_H_

#include <string>
#include <string_view>

#include <vector>

namespace quorvane {

// What a file gains and loses: the export's identifiers it lacks and its
// own that the export lacks, each in order. The views last as long as what
// they were taken from.
struct ChangedIds {
  std::vector<std::string_view> added;
  std::vector<std::string_view> removed;
};

// The change report of one file, CR LF line ends: the identifiers the file
// gained (`changes.added`), then those it lost (`changes.removed`).
// `file_word` is "DAT" or "DIS".
std::string BuildChangeReport(const ChangedIds& changes, std::string_view file_word);

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_CHANGE_REPORT_H_
