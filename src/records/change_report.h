#ifndef QUORVANE_RECORDS_CHANGE_REPORT_H_
#define QUORVANE_RECORDS_CHANGE_REPORT_H_

#include <string>
#include <string_view>

#include "records/reconcile.h"

namespace quorvane {

// The change report of one file, CR LF line ends: the identifiers the file
// gained (`left.gis`), then those it lost (`left.file`). `fileWord` is "DAT"
// or "DIS".
std::string BuildChangeReport(const Reconciled& left, std::string_view fileWord);

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_CHANGE_REPORT_H_
