#include "records/key_index.h"

#include <utility>

#include "io/native_file.h"
#include "records/prefetch.h"

namespace quorvane {

static_assert(KeyIndex::kOffsetBits < 64, "slots keep some bits of the hash");

namespace {

constexpr std::size_t kMinimumSlots = 16;

// `size` empty slots. Look-ups land all over a table, so a large one is
// backed by huge pages where the system has them.
std::vector<std::uint64_t> EmptySlots(std::size_t size) {
  std::vector<std::uint64_t> slots;
  slots.reserve(size);
  AdviseHugePages(slots.data(), size * sizeof(std::uint64_t));
  slots.resize(size);
  return slots;
}

}  // namespace

KeyIndex::KeyIndex(std::size_t count) {
  std::size_t size = kMinimumSlots;
  while (size / 4 * 3 < count) size *= 2;
  slots_ = EmptySlots(size);
  shift_ = SlotShift(size);
}

void KeyIndex::Put(std::size_t slot, std::uint64_t hash, std::uint64_t offset) noexcept {
  slots_[slot] = (hash & ~kOffsetMask) | (offset + 1);
}

bool KeyIndex::Grow() {
  const unsigned larger_shift = SlotShift(2 * slots_.size());
  if (64 - larger_shift > kStoredHashBits) return false;
  const std::vector<std::uint64_t> old =
      std::exchange(slots_, EmptySlots(2 * slots_.size()));
  shift_ = larger_shift;
  const std::size_t mask = slots_.size() - 1;
  for (const std::uint64_t word : old) {
    if (word == 0) continue;
    // The kept top bits of the hash give the home slot in the larger table.
    std::size_t slot = HomeSlot(word, shift_);
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = word;
  }
  return true;
}

void KeyIndex::PrefetchHome(std::uint64_t hash) const noexcept {
  Prefetch(&slots_[HomeSlot(hash, shift_)]);
}

}  // namespace quorvane
