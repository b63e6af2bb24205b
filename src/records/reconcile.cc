#include "records/reconcile.h"

#include <string_view>
#include <utility>

#include "records/text_hash.h"

namespace quorvane {
namespace {

// For each distinct item of `file`: how many of its copies are still
// unmatched and how many were matched (and so leave both collections). Slots name a position in `file`, which
// must not change while the tally is in use. A power-of-two table at most
// half full, probed linearly from the top bits of the item's hash.
class FileTally {
 public:
  struct Counts {
    std::uint32_t position = 0;  // 0 for an empty slot
    std::uint32_t unmatched = 0;
    std::uint32_t matched = 0;
  };

  explicit FileTally(const KeyedCollection& file) : file_(file) {
    std::size_t size = 16;
    while (size < 2 * file.Count()) size *= 2;
    slots_.resize(size);
    shift_ = SlotShift(size);
    for (std::size_t j = 1; j <= file.Count(); ++j) {
      Counts& counts = Slot(file.Item(j));
      if (counts.position == 0) counts.position = static_cast<std::uint32_t>(j);
      ++counts.unmatched;
    }
  }

  // The counts of `item`; an empty slot (position 0) when `file` lacks it.
  Counts& Slot(std::string_view item) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = HomeSlot(HashText(item), shift_);; slot = (slot + 1) & mask) {
      Counts& counts = slots_[slot];
      if (counts.position == 0 || file_.Item(counts.position) == item) return counts;
    }
  }

 private:
  const KeyedCollection& file_;
  std::vector<Counts> slots_;
  unsigned shift_;
};

}  // namespace

void Reconcile(KeyedCollection& gis, KeyedCollection& file) {
  if (file.ItemsAreKeys()) {
    // Items of `file` are unique, so an item's exact match, if any, is the
    // one stored under its key: no tally is needed.
    Reconciled left = ReconcileKnownMatches(gis, file, ExactMatches(gis, file));
    gis = std::move(left.gis);
    file = std::move(left.file);
    return;
  }
  // Walking `gis` in order and removing each item with its first unmatched
  // exact copy in `file` removes exactly the common items: each text's
  // unmatched count says how many copies of it in `file` are still unmatched.
  // `file` keeps its text until its own RemoveIf has asked about every item.
  FileTally tally(file);
  gis.RemoveIf([&](std::string_view item) {
    FileTally::Counts& counts = tally.Slot(item);
    if (counts.unmatched == 0) return false;
    --counts.unmatched;
    ++counts.matched;
    return true;
  });
  file.RemoveIf([&](std::string_view item) {
    FileTally::Counts& counts = tally.Slot(item);
    if (counts.matched == 0) return false;
    --counts.matched;
    return true;
  });
}

MatchList ExactMatches(const KeyedCollection& gis, const KeyedCollection& file) {
  // In batches, as a run matches the identifiers of each chunk of the export.
  constexpr std::size_t kBatch = 1 << 12;
  MatchList matches(gis.Count());
  std::vector<std::string_view> items;
  for (std::size_t done = 0; done < gis.Count(); done += items.size()) {
    items.clear();
    for (std::size_t point = done; point < gis.Count() && items.size() < kBatch; ++point) {
      items.push_back(gis.Item(PositionOfPoint(point)));
    }
    file.FindExactAll(items, matches.data() + done);
  }
  return matches;
}

Reconciled ReconcileKnownMatches(const KeyedCollection& gis, const KeyedCollection& file,
                                 const MatchList& match_in_file) {
  std::vector<bool> keep_gis(gis.Count(), true);
  std::vector<bool> keep_file(file.Count(), true);
  for (std::size_t point = 0; point < match_in_file.size(); ++point) {
    const RecordPosition match = match_in_file[point];
    // A repeated item of `gis` finds its match already taken.
    if (match.IsNone() || !keep_file[match.Row()]) continue;
    keep_gis[point] = false;
    keep_file[match.Row()] = false;
  }
  return Reconciled{gis.KeepOnly(keep_gis), file.KeepOnly(keep_file)};
}

}  // namespace quorvane
