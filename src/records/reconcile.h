#ifndef QUORVANE_RECORDS_RECONCILE_H_
#define QUORVANE_RECORDS_RECONCILE_H_

#include <string_view>
#include <vector>

#include "records/keyed_collection.h"
#include "records/record_position.h"

namespace quorvane {

// For each item of `gis`, in order, the position in `file` of that very
// item, letter case and spaces included, or none.
MatchList ExactMatches(const KeyedCollection& gis, const KeyedCollection& file);

// What striking every item found exactly in both collections leaves: the
// items of `gis` that `file` lacks and those of `file` that `gis` lacks,
// each in the order added. The views last as long as the collections.
struct Reconciled {
  std::vector<std::string_view> gis;
  std::vector<std::string_view> file;
};

// Requires `matches` == ExactMatches(gis, file). Linear in the two counts.
Reconciled Reconcile(const KeyedCollection& gis, const KeyedCollection& file,
                     const MatchList& matches);

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_RECONCILE_H_
