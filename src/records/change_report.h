#ifndef QUORVANE_RECORDS_CHANGE_REPORT_H_
#define QUORVANE_RECORDS_CHANGE_REPORT_H_

#include <string>
#include <string_view>

#include "records/keyed_collection.h"

namespace quorvane {

// The text that tells which identifiers a file gained (`gis`, after
// Reconcile) and lost (`file`), with CR LF line ends; `fileWord` is "DAT" or
// "DIS". It ends without a line end when nothing was removed.
std::string BuildChangeReport(const KeyedCollection& gis, const KeyedCollection& file,
                              std::string_view fileWord);

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_CHANGE_REPORT_H_
