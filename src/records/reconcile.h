#ifndef QUORVANE_RECORDS_RECONCILE_H_
#define QUORVANE_RECORDS_RECONCILE_H_

#include <string_view>
#include <vector>

#include "records/keyed_collection.h"
#include "records/record_position.h"

namespace quorvane {

// For each item of `export_ids`, in order, the position in `file_ids` of
// that very item, letter case and spaces included, or none.
MatchList ExactMatches(const KeyedCollection& export_ids, const KeyedCollection& file_ids);

// What striking every item found exactly in both collections leaves: the
// items of `export_ids` that `file_ids` lacks (what the file gains) and
// those of `file_ids` that `export_ids` lacks (what it loses), each in the
// order added. The views last as long as the collections.
struct Reconciled {
  std::vector<std::string_view> added;
  std::vector<std::string_view> removed;
};

// Requires `matches` == ExactMatches(export_ids, file_ids). Linear in the two counts.
Reconciled Reconcile(const KeyedCollection& export_ids, const KeyedCollection& file_ids,
                     const MatchList& matches);

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_RECONCILE_H_
