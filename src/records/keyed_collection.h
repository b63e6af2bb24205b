#ifndef QUORVANE_RECORDS_KEYED_COLLECTION_H_
#define QUORVANE_RECORDS_KEYED_COLLECTION_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors/generation_error.h"
#include "records/key_index.h"
#include "records/record_position.h"

namespace quorvane {

// An ordered, 1-based sequence of texts, each stored under a key that is
// unique without regard to letter case (ASCII and Windows-1252 letters).
// Items themselves compare exactly. Entries live in one buffer and keys in an
// index (KeyIndex) that points straight at them, so that a million short
// items take about thirty megabytes and a look-up touches two places in
// memory. Const calls never change anything, so any number of threads may
// make them at once while no thread changes the collection.
//
// Look-ups need the index, which only non-const calls build: a new
// collection has one, adding and Reserve build it when it is missing, and
// Remove and RemoveIf keep it if there was one. Trim(true) drops it and
// KeepOnly gives a collection without one, until BuildIndex().
class KeyedCollection {
 public:
  KeyedCollection();

  // Appends `item` under `key`. Requires that `key` is not present.
  void Add(std::string_view item, std::string_view key);
  // Appends `item` under `key` unless the key is present; returns whether
  // it did. One look-up, where Contains and Add take two.
  bool TryAdd(std::string_view item, std::string_view key);
  // Requires HasIndex(), as do the two finds below.
  bool Contains(std::string_view key) const { return Find(key).has_value(); }
  // The position of the item stored under `key`, if any.
  std::optional<std::size_t> Find(std::string_view key) const;
  // The position of the item stored under the key `item` when that item is
  // exactly `item`. For collections whose items are their own keys, this is
  // where `item` is, if anywhere.
  std::optional<std::size_t> FindExact(std::string_view item) const;
  // Batches of the two calls above, which overlap the memory waits of their
  // look-ups. AddAll adds each item under itself, in order, until one whose
  // key is present, and returns that one's index (items.size() when all were
  // added). FindExactAll sets positions[i] to FindExact(items[i]), or none.
  std::size_t AddAll(const std::vector<std::string_view>& items);
  void FindExactAll(const std::vector<std::string_view>& items, RecordPosition* positions) const;

  // Requires 1 <= position <= Count(). The view lasts until the next change.
  std::string_view Item(std::size_t position) const;
  // Removes the item at `position`; later items move down by one. Linear time.
  void Remove(std::size_t position);
  std::size_t Count() const noexcept { return entries_.size(); }
  // Prepares room for `count` items in all.
  void Reserve(std::size_t count);
  // Reserve for a guess at the count of short items such as identifiers:
  // the entries' room is not touched until used, and the index is made for
  // that many. Never throws: room that cannot be had is left to growth.
  void Expect(std::size_t count) noexcept;
  // Gives back the memory held for growth where it is more than a quarter
  // of what is used, and with `drop_index` the index too, for a collection
  // that is now only listed.
  void Trim(bool drop_index);
  // Builds the index unless it is there; linear in Count().
  void BuildIndex();
  bool HasIndex() const noexcept { return index_.Built(); }
  // True when every item was added under itself, so items are unique too.
  bool ItemsAreKeys() const noexcept { return items_are_keys_; }

  // Removes every item for which `remove(item)` is true, keeping the order of
  // the rest, in one linear pass.
  template <typename Predicate>
  void RemoveIf(Predicate remove);

  // A new collection, without an index, of the items at the positions p with
  // keep[p - 1], in order. Requires keep.size() == Count().
  KeyedCollection KeepOnly(const std::vector<bool>& keep) const;

 private:
  struct Stored {
    std::string_view item;
    std::string_view folded_key;
    std::size_t position;
  };
  Stored ReadAt(std::uint64_t offset) const noexcept;
  // Writes the entry of `item` under `folded_key` as the last one; returns
  // its offset.
  std::uint64_t AppendEntry(std::string_view item, std::string_view folded_key);
  // Appends the entry and puts it in the index at `slot`, the empty slot for
  // its key.
  void Append(std::string_view item, std::string_view folded_key, std::size_t slot,
              std::uint64_t hash);
  std::size_t SlotFor(std::string_view folded_key, std::uint64_t hash) const;
  std::optional<Stored> Lookup(std::string_view key) const;
  // Starts loading the home slot of `hash` and, when `entry_too`, the entry
  // it points at.
  void PrefetchSlot(std::uint64_t hash, bool entry_too) const noexcept;
  // Builds the index anew with room for `count` entries.
  void RebuildIndex(std::size_t count);
  // Checks the precondition of every look-up.
  void RequireIndex() const;
  // Makes this collection the one KeepOnly(keep) gives, with an index if it
  // had one.
  void KeepInPlace(const std::vector<bool>& keep);

  // Each entry is, in `text_`: a length word ((item size << 1) | key is the
  // item), the item, unless the folded key equals the item the key's size
  // and the folded key, and last the entry's position; all numbers varints.
  std::string text_;
  std::vector<std::uint64_t> entries_;  // offset of each entry in `text_`
  KeyIndex index_;                      // folded key -> offset of its entry
  bool items_are_keys_ = true;
};

// True when `theCollection` holds `sKey`; false on any failure. Never throws.
bool KeyInCollection(const KeyedCollection& theCollection, std::string_view sKey) noexcept;

// Adds `id` under itself, or throws DuplicateError(duplicate_error, id) when
// the key is already present.
void RegisterId(KeyedCollection& collection, std::string_view id, DuplicateOf duplicate_error);

template <typename Predicate>
void KeyedCollection::RemoveIf(Predicate remove) {
  std::vector<bool> keep(entries_.size());
  bool any_removed = false;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    keep[i] = !remove(ReadAt(entries_[i]).item);
    any_removed = any_removed || !keep[i];
  }
  if (any_removed) KeepInPlace(keep);
}

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_KEYED_COLLECTION_H_
