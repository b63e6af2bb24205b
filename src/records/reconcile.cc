/*
 * Compares two collections by exact item text: the first function records where each export item
 * stands in the file, and the second turns that list into the items left over on either side.
 */
#include "records/reconcile.h"

namespace quorvane {

MatchList ExactMatches(const KeyedCollection& export_ids, const KeyedCollection& file_ids) {
  MatchList matches(export_ids.Count());
  for (std::size_t position = 1; position <= export_ids.Count(); ++position) {
    if (const auto found = file_ids.FindExact(export_ids.Item(position))) {
      // Positions count from 1 and list entries from 0; an entry not set here stays none.
      matches[position - 1] = RecordPosition::At(*found);
    }
  }
  return matches;
}

Reconciled Reconcile(const KeyedCollection& export_ids, const KeyedCollection& file_ids,
                     const MatchList& matches) {
  // Items are unique within each collection, so exact matches pair one to one.
  Reconciled left;
  std::vector<bool> matched(file_ids.Count());
  for (std::size_t point = 0; point < matches.size(); ++point) {
    if (matches[point].IsNone()) {
      left.added.push_back(export_ids.Item(PositionOfPoint(point)));
    } else {
      matched[matches[point].Row()] = true;
    }
  }
  for (std::size_t row = 0; row < matched.size(); ++row) {
    if (!matched[row]) left.removed.push_back(file_ids.Item(row + 1));
  }
  return left;
}

}  // namespace quorvane
