#include "records/reconcile.h"

namespace quorvane {

MatchList ExactMatches(const KeyedCollection& gis, const KeyedCollection& file) {
  MatchList matches(gis.Count());
  for (std::size_t position = 1; position <= gis.Count(); ++position) {
    if (const auto found = file.FindExact(gis.Item(position))) {
      matches[position - 1] = RecordPosition::At(*found);
    }
  }
  return matches;
}

Reconciled Reconcile(const KeyedCollection& gis, const KeyedCollection& file,
                     const MatchList& matches) {
  // Items are unique within each collection, so exact matches pair one to one.
  Reconciled left;
  std::vector<bool> matched(file.Count());
  for (std::size_t point = 0; point < matches.size(); ++point) {
    if (matches[point].IsNone()) {
      left.gis.push_back(gis.Item(PositionOfPoint(point)));
    } else {
      matched[matches[point].Row()] = true;
    }
  }
  for (std::size_t row = 0; row < matched.size(); ++row) {
    if (!matched[row]) left.file.push_back(file.Item(row + 1));
  }
  return left;
}

}  // namespace quorvane
