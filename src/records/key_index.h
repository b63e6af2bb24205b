#ifndef QUORVANE_RECORDS_KEY_INDEX_H_
#define QUORVANE_RECORDS_KEY_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "records/text_hash.h"

namespace quorvane {

// Finds entries by key for a container that keeps the entries and their keys
// itself. Each slot holds an entry's offset in the container and the top bits
// of its key's hash, so that most probes never read an entry. The table's
// size is a power of two; it is at most three quarters full and probed
// linearly from the top bits of the hash (HashText).
class KeyIndex {
 public:
  static constexpr unsigned kOffsetBits = 40;
  // Offsets must be below this.
  static constexpr std::uint64_t kOffsetLimit = (std::uint64_t{1} << kOffsetBits) - 1;

  // No table: an index not built.
  KeyIndex() = default;
  // An empty table with room for `count` entries.
  explicit KeyIndex(std::size_t count);

  bool Built() const noexcept { return !slots_.empty(); }
  std::size_t SlotCount() const noexcept { return slots_.size(); }
  // Whether `count` entries fit without growing.
  bool Fits(std::size_t count) const noexcept { return slots_.size() / 4 * 3 >= count; }

  // The slot of the entry whose key is `key` (hashed to `hash`), or the empty
  // slot where it would go; key_at(offset) is the key of the entry at
  // `offset`. Requires Built().
  template <typename KeyAt>
  std::size_t SlotFor(std::string_view key, std::uint64_t hash, const KeyAt& key_at) const;
  // The offset of the entry in `slot`, if any.
  std::optional<std::uint64_t> OffsetIn(std::size_t slot) const noexcept;
  // Puts the entry at `offset` < kOffsetLimit, whose key hashes to `hash`,
  // in `slot`, the empty slot SlotFor gave for its key.
  void Put(std::size_t slot, std::uint64_t hash, std::uint64_t offset) noexcept;
  // Doubles the table from the hash bits the slots keep. Returns false, and
  // changes nothing, when they are too few for the larger table: it must
  // then be built anew from the keys.
  bool Grow();

  // Starts loading the slot where probing for `hash` starts.
  void PrefetchHome(std::uint64_t hash) const noexcept;
  // The offset of the entry in that slot, if any, so that it can be loaded
  // ahead too.
  std::optional<std::uint64_t> OffsetAtHome(std::uint64_t hash) const noexcept {
    return OffsetIn(HomeSlot(hash, shift_));
  }

 private:
  static constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;
  static constexpr unsigned kStoredHashBits = 64 - kOffsetBits;

  std::vector<std::uint64_t> slots_;  // hash bits << kOffsetBits | offset + 1; 0 when empty
  unsigned shift_ = 64;               // SlotShift(slots_.size())
};

inline std::optional<std::uint64_t> KeyIndex::OffsetIn(std::size_t slot) const noexcept {
  const std::uint64_t word = slots_[slot];
  if (word == 0) return std::nullopt;
  return (word & kOffsetMask) - 1;
}

template <typename KeyAt>
std::size_t KeyIndex::SlotFor(std::string_view key, std::uint64_t hash, const KeyAt& key_at) const {
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t high = hash & ~kOffsetMask;
  for (std::size_t slot = HomeSlot(hash, shift_);; slot = (slot + 1) & mask) {
    const std::uint64_t word = slots_[slot];
    if (word == 0) return slot;
    if ((word & ~kOffsetMask) == high && key_at((word & kOffsetMask) - 1) == key) return slot;
  }
}

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_KEY_INDEX_H_
