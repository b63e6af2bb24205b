#ifndef QUORVANE_RECORDS_CHANGE_REPORT_H_
#define QUORVANE_RECORDS_CHANGE_REPORT_H_

#include <string>
#include <string_view>

#include "records/reconcile.h"

namespace quorvane {

// The change report of one file, CR LF line ends: the identifiers the file
// gained (`left.added`), then those it lost (`left.removed`). `file_word` is "DAT"
// or "DIS".
std::string BuildChangeReport(const Reconciled& left, std::string_view file_word);

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_CHANGE_REPORT_H_
