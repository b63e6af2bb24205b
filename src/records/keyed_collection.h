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
// open-addressing table of positions, so a million short items take tens of
// megabytes, not hundreds.
class KeyedCollection {
 public:
  // Appends `item` under `key`. Requires that `key` is not present.
  void Add(std::string_view item, std::string_view key);
  bool Contains(std::string_view key) const;
  // The position of the item stored under `key`, if any.
  std::optional<std::size_t> Find(std::string_view key) const;
  // Requires 1 <= position <= Count(). The view lasts until the next change.
  std::string_view Item(std::size_t position) const;
  // Removes the item at `position`; later items move down by one. Linear time.
  void Remove(std::size_t position);
  std::size_t Count() const noexcept { return entries_.size(); }
  // Prepares room for `count` items in all.
  void Reserve(std::size_t count);

  // Removes every item for which `remove(item)` is true, keeping the order of
  // the rest, in one linear pass.
  template <typename Predicate>
  void RemoveIf(Predicate remove);

 private:
  // Item and folded key of an entry, stored one after the other in `text_`.
  struct Entry {
    std::uint64_t offset;
    std::uint32_t item_size;
    std::uint32_t key_size;
  };
  static constexpr std::uint32_t kEmptySlot = 0;  // slots hold position + 1

  std::string_view KeyOf(const Entry& entry) const;
  // The slot holding `folded_key`, or the empty slot where it would go.
  std::size_t SlotFor(std::string_view folded_key) const;
  void Rebuild(std::size_t capacity);
  // Keeps the listed entries in order and drops the rest of the text.
  void Compact(const std::vector<bool>& keep);

  std::string text_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // size a power of two, at most half full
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
    const Entry& entry = entries_[i];
    keep[i] = !remove(std::string_view(text_.data() + entry.offset, entry.item_size));
    any_removed = any_removed || !keep[i];
  }
  if (any_removed) Compact(keep);
}

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_KEYED_COLLECTION_H_
