#ifndef QUORVANE_RECORDS_RECONCILE_H_
#define QUORVANE_RECORDS_RECONCILE_H_

#include "records/keyed_collection.h"
#include "records/record_position.h"

namespace quorvane {

// Removes from both collections every item found exactly in both, leaving in
// `gis` the items `file` lacks and in `file` those `gis` lacks, each in the
// order added. Linear in the two counts. Requires file.HasIndex() when
// file.ItemsAreKeys().
void Reconcile(KeyedCollection& gis, KeyedCollection& file);

// For each item of `gis`, in order, file.FindExact(item), or none.
// Requires file.HasIndex().
MatchList ExactMatches(const KeyedCollection& gis, const KeyedCollection& file);

// What Reconcile(gis, file) leaves, when `file` holds its items under
// themselves (ItemsAreKeys) and the exact match of each item of `gis` is
// already known: match_in_file[point] is where in `file` the item of control
// point `point` of `gis` stands, if anywhere. Leaves both collections as they
// are; the two it gives have no index.
struct Reconciled {
  KeyedCollection gis;
  KeyedCollection file;
};
Reconciled ReconcileKnownMatches(const KeyedCollection& gis, const KeyedCollection& file,
                                 const MatchList& match_in_file);

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_RECONCILE_H_
