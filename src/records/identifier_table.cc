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

constexpr std::uint64_t SideBit(IdentifierSide side) {
  return std::uint64_t{1} << (kSideShift + static_cast<unsigned>(side));
}

// Identifiers hashed and fetched at a time, and how far ahead of its turn
// each slot is fetched: enough to cover a memory round trip.
constexpr std::size_t kBatch = 64;
constexpr std::size_t kAhead = 16;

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

inline void Prefetch(const void* address) noexcept {
#if defined(__GNUC__)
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
  Rehash(std::max(kSmallestCapacity, std::bit_ceil(std::max<std::size_t>(expected, 1) * 2)));
}

void IdentifierTable::MakeRoom(std::size_t more) {
  if ((count_ + more) * 2 <= slots_.size()) return;
  if (slots_.size() > std::numeric_limits<std::size_t>::max() / 4) throw std::bad_alloc();
  Rehash(std::bit_ceil((count_ + more) * 2));
}

void IdentifierTable::Rehash(std::size_t capacity) {
  LargeVector<Slot> fresh(capacity);
  const std::size_t mask = capacity - 1;
  for (const Slot& slot : slots_) {
    if ((slot.word & kSideBits) == 0) continue;
    std::size_t at = HashWord(slot.word & kKeyBits) & mask;
    while ((fresh[at].word & kSideBits) != 0) at = (at + 1) & mask;
    fresh[at] = slot;
  }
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
      while ((table[at].word & kSideBits) != 0 && (table[at].word & kKeyBits) != key.folded) {
        at = (at + 1) & mask;
      }
      Slot& slot = table[at];
      const std::size_t index = done + j;
      if ((slot.word & side_bit) != 0) return index;
      if ((slot.word & kSideBits) == 0) {
        slot.word = key.folded;
        slot.point = kNoPoint;
        ++count_;
      }
      slot.word |= side_bit;
      if (from_export) {
        slot.word |= key.lower;
        slot.point = first_point + static_cast<std::uint32_t>(index);
      } else {
        const bool exact = (slot.word & export_bit) != 0 && (slot.word & kLowerBits) == key.lower;
        found[index] = exact ? slot.point : kNoPoint;
      }
    }
    done += batch;
  }
  return ids.size();
}

bool IdentifierTable::RegisterWide(IdentifierSide side, std::string_view id, std::uint32_t point,
                                   std::uint32_t& found) {
  const unsigned side_bit = 1u << static_cast<unsigned>(side);
  WideEntry& entry = wide_[UpperCase1252(id)];
  if ((entry.sides & side_bit) != 0) return false;
  if (side == IdentifierSide::kExport) {
    entry.exact = std::string(id);
    entry.point = point;
  } else {
    const bool exact = (entry.sides & 1u) != 0 && entry.exact == id;
    found = exact ? entry.point : kNoPoint;
  }
  entry.sides |= side_bit;
  return true;
}

}  // namespace quorvane
