/*
 * Packs a six-byte identifier, its letter case and the sides that hold it into one 64-bit word, so
 * a probe decides everything from a single slot. Register takes a batch, makes room for it, hashes
 * it and fetches its slots, then probes linearly and merges the side into the word found. Growth
 * re-places the words from their key bits alone. Identifiers of other lengths go through
 * RegisterWide into a separate map that follows the same side and exactness rules.
 */
#include "records/identifier_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <new>

#include "records/text_hash.h"
#include "text/windows1252.h"

namespace quorvane {
namespace {

constexpr std::uint64_t kKeyBits = (std::uint64_t{1} << 48) - 1;
constexpr unsigned kLowerShift = 48;
constexpr std::uint64_t kLowerBits = std::uint64_t{0x3F} << kLowerShift;
constexpr unsigned kSideShift = 56;
constexpr std::uint64_t kSideBits = std::uint64_t{7} << kSideShift;

// For example, kDisFile (2) gives bit 58.
constexpr std::uint64_t SideBit(IdentifierSide side) {
  return std::uint64_t{1} << (kSideShift + static_cast<unsigned>(side));
}

// Identifiers hashed and fetched at a time, and how far ahead of its turn
// each slot is fetched: enough to cover a memory round trip.
constexpr std::size_t kBatch = 64;
constexpr std::size_t kAhead = 16;

// A power of two, which doubling preserves, so `capacity - 1` works as a probe mask.
constexpr std::size_t kSmallestCapacity = 1024;

constexpr std::array<unsigned char, 256> kFolded = [] {
  std::array<unsigned char, 256> folded{};
  for (int b = 0; b < 256; ++b) {
    folded[b] = static_cast<unsigned char>(UpperCase1252(static_cast<char>(b)));
  }
  return folded;
}();

// The folded key and which bytes were folded. Every byte that folds has
// exactly one lower-case partner, so key and mask give the exact spelling.
struct Key {
  std::uint64_t folded = 0;
  std::uint64_t lower = 0;  // at kLowerShift
};

// In "    a7" the 'a' is byte 4: it is stored as 'A' in bits 32-39 and sets bit 52 of `lower`.
Key KeyOf(const IdentifierBytes& id) noexcept {
  Key key;
  for (unsigned i = 0; i < id.size(); ++i) {
    const auto byte = static_cast<unsigned char>(id[i]);
    const unsigned char folded = kFolded[byte];
    key.folded |= std::uint64_t{folded} << (8 * i);
    key.lower |= std::uint64_t{folded != byte} << (kLowerShift + i);
  }
  return key;
}

// The key word of a slot, and a new one.
inline std::uint64_t WordOf(const std::uint32_t (&word)[2]) noexcept {
  return word[0] | (std::uint64_t{word[1]} << 32);
}
inline void SetWord(std::uint32_t (&word)[2], std::uint64_t value) noexcept {
  word[0] = static_cast<std::uint32_t>(value);
  word[1] = static_cast<std::uint32_t>(value >> 32);
}

// Whether `count` keys fit `capacity` slots: at most three quarters full, so
// that probes stay short.
constexpr bool Fits(std::size_t count, std::size_t capacity) noexcept {
  // Dividing first keeps the product from overflowing; 1024 slots take 768 keys.
  return count <= capacity / 4 * 3;
}

inline void Prefetch(const void* address) noexcept {
#if defined(__GNUC__)
  // The 1 asks for the line for writing, since registering normally updates the slot.
  __builtin_prefetch(address, 1);
#else
  (void)address;
#endif
}

}  // namespace

std::size_t IdentifierTable::FoldedTextHash::operator()(const std::string& folded) const noexcept {
  return static_cast<std::size_t>(HashText(folded));
}

IdentifierTable::IdentifierTable(std::size_t expected) {
  // This bound lets the doubling below end before `capacity` overflows.
  if (expected > std::numeric_limits<std::size_t>::max() / 8) throw std::bad_alloc();
  std::size_t capacity = kSmallestCapacity;
  while (!Fits(expected, capacity)) capacity *= 2;
  Rehash(capacity);
}

void IdentifierTable::MakeRoom(std::size_t more) {
  if (Fits(count_ + more, slots_.size())) return;
  if (more > std::numeric_limits<std::size_t>::max() / 8 - count_) throw std::bad_alloc();
  std::size_t capacity = slots_.size() * 2;
  while (!Fits(count_ + more, capacity)) capacity *= 2;
  Rehash(capacity);
}

void IdentifierTable::Rehash(std::size_t capacity) {
  LargeVector<Slot> fresh(capacity);
  const std::size_t mask = capacity - 1;
  // Keys are already unique here, so each word only needs the next empty slot, with no comparison.
  for (const Slot& slot : slots_) {
    const std::uint64_t word = WordOf(slot.word);
    if ((word & kSideBits) == 0) continue;
    std::size_t at = HashWord(word & kKeyBits) & mask;
    while ((WordOf(fresh[at].word) & kSideBits) != 0) at = (at + 1) & mask;
    fresh[at] = slot;
  }
  // Swapping last leaves the old table in place if the allocation above throws.
  slots_.swap(fresh);
}

std::size_t IdentifierTable::Register(IdentifierSide side, std::span<const IdentifierBytes> ids,
                                      std::uint32_t first_point, std::span<std::uint32_t> found) {
  const bool from_export = side == IdentifierSide::kExport;
  const std::uint64_t side_bit = SideBit(side);
  const std::uint64_t export_bit = SideBit(IdentifierSide::kExport);
  std::array<Key, kBatch> keys;
  std::array<std::size_t, kBatch> homes;
  for (std::size_t done = 0; done < ids.size();) {
    const std::size_t batch = std::min(kBatch, ids.size() - done);
    // Must come before `table`, `mask` and the homes are taken, as growing invalidates them. It
    // also guarantees the empty slots that end each probe.
    MakeRoom(batch);
    Slot* const table = slots_.data();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t j = 0; j < batch; ++j) {
      keys[j] = KeyOf(ids[done + j]);
      homes[j] = HashWord(keys[j].folded) & mask;
    }
    for (std::size_t j = 0; j < std::min(batch, kAhead); ++j) Prefetch(&table[homes[j]]);
    for (std::size_t j = 0; j < batch; ++j) {
      if (j + kAhead < batch) Prefetch(&table[homes[j + kAhead]]);
      const Key& key = keys[j];
      std::size_t at = homes[j];
      std::uint64_t word = WordOf(table[at].word);
      // The case bits are left out of the comparison, so "A7" and "a7" reach the same slot.
      while ((word & kSideBits) != 0 && (word & kKeyBits) != key.folded) {
        at = (at + 1) & mask;
        word = WordOf(table[at].word);
      }
      Slot& slot = table[at];
      const std::size_t index = done + j;
      // Nothing of this identifier has been written yet, but those before it stay registered.
      if ((word & side_bit) != 0) return index;
      // A key counts once, however many sides later share its slot.
      if ((word & kSideBits) == 0) {
        word = key.folded;
        slot.point = kNoPoint;
        ++count_;
      }
      word |= side_bit;
      if (from_export) {
        // OR is enough: files never set these bits, and a second export of the key has returned
        // above.
        word |= key.lower;
        slot.point = first_point + static_cast<std::uint32_t>(index);
      } else {
        // The folded keys already agree, so equal masks mean equal spelling. Export "  cp17" sets
        // mask bits 2 and 3, file "  Cp17" only bit 3, so the file gets kNoPoint.
        const bool exact = (word & export_bit) != 0 && (word & kLowerBits) == key.lower;
        found[index] = exact ? slot.point : kNoPoint;
      }
      SetWord(slot.word, word);
    }
    done += batch;
  }
  return ids.size();
}

bool IdentifierTable::RegisterWide(IdentifierSide side, std::string_view id, std::uint32_t point,
                                   std::uint32_t& found) {
  const unsigned side_bit = 1u << static_cast<unsigned>(side);
  // Creates an entry with no sides when the key is new.
  WideEntry& entry = wide_[UpperCase1252(id)];
  if ((entry.sides & side_bit) != 0) return false;
  if (side == IdentifierSide::kExport) {
    entry.exact = std::string(id);
    entry.point = point;
  } else {
    const bool exact = (entry.sides & 1u) != 0 && entry.exact == id;
    found = exact ? entry.point : kNoPoint;
  }
  // Set last, so that a failed copy of the spelling doesn't mark the side as registered.
  entry.sides |= side_bit;
  return true;
}

}  // namespace quorvane
