#ifndef QUORVANE_RECORDS_KEYED_COLLECTION_H_
#define QUORVANE_RECORDS_KEYED_COLLECTION_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// An ordered, 1-based sequence of texts, each stored under a key that is
// unique without regard to letter case (ASCII and Windows-1252 letters).
// Items themselves compare exactly. Texts live in one buffer and keys in an
// open-addressing table of positions, so that a million short items take
// about thirty megabytes.
class KeyedCollection {
 public:
  // Appends `item` under `key`. Requires that `key` is not present.
  void Add(std::string_view item, std::string_view key);
  // Appends `item` under `key` unless the key is present; returns whether
  // it did. One look-up, where Contains and Add take two.
  bool TryAdd(std::string_view item, std::string_view key);
  bool Contains(std::string_view key) const { return Find(key).has_value(); }
  // The position of the item stored under `key`, if any.
  std::optional<std::size_t> Find(std::string_view key) const;
  // Requires 1 <= position <= Count(). The view lasts until the next change.
  std::string_view Item(std::size_t position) const;
  // Removes the item at `position`; later items move down by one. Linear time.
  void Remove(std::size_t position);
  std::size_t Count() const noexcept { return entries_.size(); }
  // Prepares room for `count` items in all.
  void Reserve(std::size_t count);
  // True when every item was added under itself, so items are unique too.
  bool ItemsAreKeys() const noexcept { return items_are_keys_; }

  // Removes every item for which `remove(item)` is true, keeping the order of
  // the rest, in one linear pass.
  template <typename Predicate>
  void RemoveIf(Predicate remove);

 private:
  struct Stored {
    std::string_view item;
    std::string_view folded_key;
  };
  Stored Read(std::size_t index) const noexcept;
  // The slot holding `folded_key` (hashed to `hash`), or the empty slot
  // where it would go.
  std::size_t SlotFor(std::string_view folded_key, std::uint64_t hash) const;
  void Append(std::string_view item, std::string_view key, std::size_t slot, std::uint64_t hash);
  void GrowSlots(std::size_t count);
  void Rebuild(std::size_t count) const;
  void EnsureIndex() const;
  // Keeps the marked entries in order and drops the rest.
  void Compact(const std::vector<bool>& keep);

  // Each entry is, in `text_`: a length word ((item size << 1) | key is
  // the item), the item, and unless the folded key equals the item, the
  // key's size and the folded key.
  std::string text_;
  std::vector<std::uint64_t> entries_;  // offset of each entry in `text_`
  // Power-of-two table of (hash high half << 32 | position), 0 when empty,
  // at most three quarters full. Emptied by removals and rebuilt at the next
  // look-up, since collections are mostly only listed once items go.
  mutable std::vector<std::uint64_t> slots_;
  bool items_are_keys_ = true;
};

// True when `theCollection` holds `sKey`; false on any failure. Never throws.
bool KeyInCollection(const KeyedCollection& theCollection, std::string_view sKey) noexcept;

// Adds `id` under itself, or throws GenerationError(number, prefix + id) when
// the key is already present.
void RegisterId(KeyedCollection& collection, std::string_view id, int number,
                std::string_view prefix);

// Strikes from both collections every item found exactly in both, leaving in
// `gis` the items `file` lacks and in `file` those `gis` lacks, each in the
// order added. Linear in the two counts.
void Reconcile(KeyedCollection& gis, KeyedCollection& file);

template <typename Predicate>
void KeyedCollection::RemoveIf(Predicate remove) {
  std::vector<bool> keep(entries_.size());
  bool any_removed = false;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    keep[i] = !remove(Read(i).item);
    any_removed = any_removed || !keep[i];
  }
  if (any_removed) Compact(keep);
}

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_KEYED_COLLECTION_H_
