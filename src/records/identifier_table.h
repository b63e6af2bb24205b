#ifndef QUORVANE_RECORDS_IDENTIFIER_TABLE_H_
#define QUORVANE_RECORDS_IDENTIFIER_TABLE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "records/large_block.h"

namespace quorvane {

// A normalized identifier as records hold it: six bytes.
using IdentifierBytes = std::array<char, 6>;

// Whose identifiers a table holds: the export's (its GIS collection) and
// each existing file's (their file collections).
enum class IdentifierSide : unsigned { kExport = 0, kDatFile = 1, kDisFile = 2 };

// The identifiers of one run, all three collections in one hash table keyed
// by the identifier with its letter case folded (ASCII and the Windows-1252
// pairs): within each side a key is unique, and a file's identifier finds
// the export's point of the same key at once, exact spelling included. It is
// the place a run spends its time in at scale, so look-ups go in batches,
// each fetched from memory ahead of its turn, in storage on huge pages where
// the system offers them. Hashing is keyed with a secret chosen per process,
// so crafted identifiers cannot crowd one part of the table.
//
// Contract: the export's identifiers are registered before any file's, so
// that every file identifier can be told whether it matches exactly. Changes
// give the basic guarantee: memory running out (std::bad_alloc) leaves a
// table that may hold part of a batch, which a run then discards.
class IdentifierTable {
 public:
  static constexpr std::uint32_t kNoPoint = 0xFFFFFFFF;

  // Room for about `expected` identifiers before the table first grows.
  explicit IdentifierTable(std::size_t expected = 0);
  IdentifierTable(IdentifierTable&&) noexcept = default;
  IdentifierTable& operator=(IdentifierTable&&) noexcept = default;

  // Registers `ids` for `side` one after another. An export identifier
  // `ids[i]` stands for point `first_point + i`. Stops at the first whose key
  // the side already has and returns its index, registering nothing after
  // it; returns ids.size() when all were registered. For a file side, sets
  // `found[i]` (room for ids.size()) to the export point whose identifier is
  // exactly `ids[i]`, letter case included, or kNoPoint; `found` is unused
  // for the export.
  std::size_t Register(IdentifierSide side, std::span<const IdentifierBytes> ids,
                       std::uint32_t first_point, std::span<std::uint32_t> found);

  // The same for one identifier of any other length (rare: too wide for its
  // record). Returns false for a duplicate.
  bool RegisterWide(IdentifierSide side, std::string_view id, std::uint32_t point,
                    std::uint32_t& found);

  // Identifiers held, of every side, each key once.
  std::size_t size() const noexcept { return count_ + wide_.size(); }

 private:
  // Twelve bytes, as memory is what the table costs most: the key word in
  // two halves, read as one.
  struct Slot {
    // The folded key (bits 0-47), which of its bytes the export writes in
    // lower case (bits 48-53), and which sides hold it (bits 56-58; none
    // marks an empty slot).
    std::uint32_t word[2];
    std::uint32_t point;  // the export's, with the export's side bit
  };
  static_assert(sizeof(Slot) == 12);

  struct WideEntry {
    unsigned sides = 0;
    std::uint32_t point = kNoPoint;
    std::string exact;  // the export's spelling
  };
  struct FoldedTextHash {
    std::size_t operator()(const std::string& folded) const noexcept;
  };

  // Grows the table, if need be, so that `more` new keys keep it at most
  // three quarters full.
  void MakeRoom(std::size_t more);
  void Rehash(std::size_t capacity);
  LargeVector<Slot> slots_;  // a power of two of them
  std::size_t count_ = 0;
  std::unordered_map<std::string, WideEntry, FoldedTextHash> wide_;
};

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_IDENTIFIER_TABLE_H_
