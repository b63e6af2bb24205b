#ifndef QUORVANE_RECORDS_KEYED_COLLECTION_H_
#define QUORVANE_RECORDS_KEYED_COLLECTION_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quorvane {

// An ordered, 1-based sequence of texts, each stored under a key that is
// unique without regard to letter case (ASCII and Windows-1252 letters).
// Items themselves compare exactly.
class KeyedCollection {
 public:
  // Appends `item` under `key`. Requires that `key` is not present.
  void Add(std::string item, std::string_view key);
  bool Contains(std::string_view key) const;
  // Requires 1 <= position <= Count().
  const std::string& Item(std::size_t position) const;
  // Removes the item at `position`; later items move down by one. Linear time.
  void Remove(std::size_t position);
  std::size_t Count() const noexcept { return entries_.size(); }

  // Removes every item for which `remove(item)` is true, keeping the order of
  // the rest, in one linear pass.
  template <typename Predicate>
  void RemoveIf(Predicate remove);

 private:
  struct Entry {
    std::string item;
    std::string folded_key;
  };
  std::vector<Entry> entries_;
  std::unordered_set<std::string> folded_keys_;
};

// True when `theCollection` holds `sKey`; false on any failure. Never throws.
bool KeyInCollection(const KeyedCollection& theCollection, std::string_view sKey) noexcept;

// Adds `id` under itself, or throws GenerationError(number, prefix + id) when
// the key is already present.
void RegisterId(KeyedCollection& collection, const std::string& id, int number,
                std::string_view prefix);

// Strikes from both collections every item found exactly in both, leaving in
// `gis` the items `file` lacks and in `file` those `gis` lacks, each in the
// order added. Linear in the two counts.
void Reconcile(KeyedCollection& gis, KeyedCollection& file);

template <typename Predicate>
void KeyedCollection::RemoveIf(Predicate remove) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (remove(static_cast<const std::string&>(entries_[i].item))) {
      folded_keys_.erase(entries_[i].folded_key);
    } else {
      if (kept != i) entries_[kept] = std::move(entries_[i]);
      ++kept;
    }
  }
  entries_.resize(kept);
}

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_KEYED_COLLECTION_H_
