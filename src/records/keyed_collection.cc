#include "records/keyed_collection.h"

#include <limits>
#include <stdexcept>
#include <utility>

#include "records/generation_error.h"
#include "records/prefetch.h"
#include "records/text_hash.h"
#include "records/windows1252.h"

namespace quorvane {
namespace {

constexpr std::size_t kMinimumSlots = 16;
constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << 40) - 1;

constexpr unsigned kStoredHashBits = 24;

std::uint64_t SlotWord(std::uint64_t hash, std::uint64_t offset) {
  return (hash & ~kOffsetMask) | (offset + 1);
}

void AppendSize(std::string& text, std::uint64_t size) {
  do {
    const auto low = static_cast<unsigned char>(size & 0x7F);
    size >>= 7;
    text.push_back(static_cast<char>(size != 0 ? low | 0x80 : low));
  } while (size != 0);
}

std::uint64_t ReadSize(const char*& at) noexcept {
  std::uint64_t size = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    size |= std::uint64_t{byte & 0x7Fu} << shift;
    if ((byte & 0x80) == 0) return size;
  }
}

// Folds `key` into a small buffer when it fits, sparing an allocation for
// the short keys identifiers are.
class FoldedKey {
 public:
  explicit FoldedKey(std::string_view key) {
    if (key.size() <= sizeof small_) {
      for (std::size_t i = 0; i < key.size(); ++i) small_[i] = UpperCase1252(key[i]);
      view_ = std::string_view(small_, key.size());
    } else {
      large_ = UpperCase1252(key);
      view_ = large_;
    }
  }
  std::string_view view() const noexcept { return view_; }

 private:
  char small_[64];
  std::string large_;
  std::string_view view_;
};

// For each distinct item of `file`: how many of its copies are still
// unmatched and how many were struck. Slots name a position in `file`, which
// must not change while the tally is in use.
class FileTally {
 public:
  struct Counts {
    std::uint32_t position = 0;  // 0 for an empty slot
    std::uint32_t unmatched = 0;
    std::uint32_t struck = 0;
  };

  explicit FileTally(const KeyedCollection& file) : file_(file) {
    std::size_t size = kMinimumSlots;
    while (size < 2 * file.Count()) size *= 2;
    slots_.resize(size);
    for (std::size_t j = 1; j <= file.Count(); ++j) {
      Counts& counts = Slot(file.Item(j));
      if (counts.position == 0) counts.position = static_cast<std::uint32_t>(j);
      ++counts.unmatched;
    }
  }

  // The counts of `item`; an empty slot (position 0) when `file` lacks it.
  Counts& Slot(std::string_view item) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = HashText(item) & mask;; slot = (slot + 1) & mask) {
      Counts& counts = slots_[slot];
      if (counts.position == 0 || file_.Item(counts.position) == item) return counts;
    }
  }

 private:
  const KeyedCollection& file_;
  std::vector<Counts> slots_;
};

}  // namespace

KeyedCollection::Stored KeyedCollection::ReadAt(std::uint64_t offset) const noexcept {
  const char* at = text_.data() + offset;
  const std::uint64_t word = ReadSize(at);
  const std::string_view item(at, word >> 1);
  at += item.size();
  std::string_view folded_key = item;
  if ((word & 1) == 0) {
    const std::uint64_t key_size = ReadSize(at);
    folded_key = std::string_view(at, key_size);
    at += key_size;
  }
  return Stored{item, folded_key, static_cast<std::size_t>(ReadSize(at))};
}

std::size_t KeyedCollection::SlotFor(std::string_view folded_key, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t high = hash & ~kOffsetMask;
  for (std::size_t slot = HomeSlot(hash);; slot = (slot + 1) & mask) {
    const std::uint64_t word = slots_[slot];
    if (word == 0) return slot;
    if ((word & ~kOffsetMask) == high && ReadAt((word & kOffsetMask) - 1).folded_key == folded_key) {
      return slot;
    }
  }
}

void KeyedCollection::EnsureIndex() const {
  if (slots_.empty()) Rebuild(entries_.size());
}

void KeyedCollection::Rebuild(std::size_t count) const {
  std::size_t size = kMinimumSlots;
  shift_ = 64 - 4;
  while (size / 4 * 3 < count) {
    size *= 2;
    --shift_;
  }
  slots_.assign(size, 0);
  for (const std::uint64_t offset : entries_) {
    const std::string_view key = ReadAt(offset).folded_key;
    const std::uint64_t hash = HashText(key);
    slots_[SlotFor(key, hash)] = SlotWord(hash, offset);
  }
}

void KeyedCollection::Grow() {
  if (64 - (shift_ - 1) > kStoredHashBits) return Rebuild(slots_.size());
  std::vector<std::uint64_t> old = std::move(slots_);
  slots_.assign(2 * old.size(), 0);
  --shift_;
  const std::size_t mask = slots_.size() - 1;
  for (const std::uint64_t word : old) {
    if (word == 0) continue;
    // The stored top bits of the hash give the home slot in the larger table.
    std::size_t slot = word >> shift_;
    while (slots_[slot] != 0) slot = (slot + 1) & mask;
    slots_[slot] = word;
  }
}

void KeyedCollection::PrefetchSlot(std::uint64_t hash, bool entry_too) const noexcept {
  const std::uint64_t* slot = &slots_[HomeSlot(hash)];
  Prefetch(slot);
  if (entry_too && *slot != 0) Prefetch(text_.data() + (*slot & kOffsetMask) - 1);
}

std::size_t KeyedCollection::AddAll(const std::vector<std::string_view>& items) {
  EnsureIndex();
  std::vector<std::uint64_t> hashes(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) hashes[i] = HashText(FoldedKey(items[i]).view());
  constexpr std::size_t kAhead = 16;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i + kAhead < items.size()) PrefetchSlot(hashes[i + kAhead], false);
    const FoldedKey folded(items[i]);
    const std::size_t slot = SlotFor(folded.view(), hashes[i]);
    if (slots_[slot] != 0) return i;
    Append(items[i], folded.view(), slot, hashes[i]);
  }
  return items.size();
}

void KeyedCollection::FindExactAll(const std::vector<std::string_view>& items,
                                   std::uint32_t* positions) const {
  EnsureIndex();
  std::vector<std::uint64_t> hashes(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) hashes[i] = HashText(FoldedKey(items[i]).view());
  // Slots are asked for well ahead, and the entries they point at once the
  // slots have had time to arrive.
  constexpr std::size_t kSlotsAhead = 16;
  constexpr std::size_t kEntriesAhead = 8;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i + kSlotsAhead < items.size()) PrefetchSlot(hashes[i + kSlotsAhead], false);
    if (i + kEntriesAhead < items.size()) PrefetchSlot(hashes[i + kEntriesAhead], true);
    const FoldedKey folded(items[i]);
    const std::uint64_t word = slots_[SlotFor(folded.view(), hashes[i])];
    const Stored stored = word == 0 ? Stored{} : ReadAt((word & kOffsetMask) - 1);
    positions[i] = word != 0 && stored.item == items[i] ? static_cast<std::uint32_t>(stored.position) : 0;
  }
}

void KeyedCollection::Trim(bool drop_index) {
  text_.shrink_to_fit();
  entries_.shrink_to_fit();
  if (drop_index) std::vector<std::uint64_t>().swap(slots_);
}

void KeyedCollection::Reserve(std::size_t count) {
  entries_.reserve(count);
  // Room for short items such as identifiers: size, six bytes, position.
  text_.reserve(count * 10);
  if (slots_.size() / 4 * 3 < count) Rebuild(count);
}

void KeyedCollection::Append(std::string_view item, std::string_view folded_key,
                             std::size_t slot, std::uint64_t hash) {
  const std::uint64_t offset = text_.size();
  if (offset >= kOffsetMask - 1) throw std::length_error("keyed collection too large");
  entries_.push_back(offset);
  const bool key_is_item = item == folded_key;
  AppendSize(text_, (std::uint64_t{item.size()} << 1) | (key_is_item ? 1 : 0));
  text_ += item;
  if (!key_is_item) {
    AppendSize(text_, folded_key.size());
    text_ += folded_key;
  }
  AppendSize(text_, entries_.size());
  if (slots_.size() / 4 * 3 < entries_.size()) {
    slots_[slot] = SlotWord(hash, offset);
    Grow();  // twice as many slots: three eighths full
  } else {
    slots_[slot] = SlotWord(hash, offset);
  }
}

bool KeyedCollection::TryAdd(std::string_view item, std::string_view key) {
  EnsureIndex();
  const FoldedKey folded(key);
  const std::uint64_t hash = HashText(folded.view());
  const std::size_t slot = SlotFor(folded.view(), hash);
  if (slots_[slot] != 0) return false;
  items_are_keys_ = items_are_keys_ && item == key;
  Append(item, folded.view(), slot, hash);
  return true;
}

void KeyedCollection::Add(std::string_view item, std::string_view key) { TryAdd(item, key); }

std::optional<KeyedCollection::Stored> KeyedCollection::Lookup(std::string_view key) const {
  EnsureIndex();
  const FoldedKey folded(key);
  const std::uint64_t word = slots_[SlotFor(folded.view(), HashText(folded.view()))];
  if (word == 0) return std::nullopt;
  return ReadAt((word & kOffsetMask) - 1);
}

std::optional<std::size_t> KeyedCollection::Find(std::string_view key) const {
  const auto stored = Lookup(key);
  if (!stored) return std::nullopt;
  return stored->position;
}

std::optional<std::size_t> KeyedCollection::FindExact(std::string_view item) const {
  const auto stored = Lookup(item);
  if (!stored || stored->item != item) return std::nullopt;
  return stored->position;
}

std::string_view KeyedCollection::Item(std::size_t position) const {
  if (position == 0 || position > entries_.size()) {
    throw std::out_of_range("no item at this position of a keyed collection");
  }
  return ReadAt(entries_[position - 1]).item;
}

void KeyedCollection::Remove(std::size_t position) {
  std::vector<bool> keep(entries_.size(), true);
  keep.at(position - 1) = false;
  *this = KeepOnly(keep);
}

KeyedCollection KeyedCollection::KeepOnly(const std::vector<bool>& keep) const {
  KeyedCollection kept;
  kept.items_are_keys_ = items_are_keys_;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!keep[i]) continue;
    const Stored stored = ReadAt(entries_[i]);
    kept.entries_.push_back(kept.text_.size());
    const bool key_is_item = stored.item.data() == stored.folded_key.data();
    AppendSize(kept.text_, (std::uint64_t{stored.item.size()} << 1) | (key_is_item ? 1 : 0));
    kept.text_ += stored.item;
    if (!key_is_item) {
      AppendSize(kept.text_, stored.folded_key.size());
      kept.text_ += stored.folded_key;
    }
    AppendSize(kept.text_, kept.entries_.size());
  }
  // The index is built at the first look-up, if any.
  return kept;
}

bool KeyInCollection(const KeyedCollection& theCollection, std::string_view sKey) noexcept {
  try {
    return theCollection.Contains(sKey);
  } catch (...) {
    return false;
  }
}

void RegisterId(KeyedCollection& collection, std::string_view id, int number,
                std::string_view prefix) {
  if (!collection.TryAdd(id, id)) {
    throw GenerationError(number, std::string(prefix) + std::string(id));
  }
}

void Reconcile(KeyedCollection& gis, KeyedCollection& file) {
  if (file.ItemsAreKeys()) {
    // Items of `file` are unique, so an item's exact match, if any, is the
    // one stored under its key: no tally is needed.
    Reconciled left = ReconcileKnownMatches(gis, file, ExactMatches(gis, file));
    gis = std::move(left.gis);
    file = std::move(left.file);
    return;
  }
  // Walking `gis` in order and striking each item's first exact match in
  // `file` is the same as striking the exact common items: each text's
  // pending count says how many copies of it in `file` are still unmatched.
  // `file` keeps its text until its own RemoveIf has asked about every item.
  FileTally tally(file);
  gis.RemoveIf([&](std::string_view item) {
    FileTally::Counts& counts = tally.Slot(item);
    if (counts.unmatched == 0) return false;
    --counts.unmatched;
    ++counts.struck;
    return true;
  });
  file.RemoveIf([&](std::string_view item) {
    FileTally::Counts& counts = tally.Slot(item);
    if (counts.struck == 0) return false;
    --counts.struck;
    return true;
  });
}

std::vector<std::uint32_t> ExactMatches(const KeyedCollection& gis, const KeyedCollection& file) {
  std::vector<std::uint32_t> matches(gis.Count());
  for (std::size_t p = 1; p <= gis.Count(); ++p) {
    matches[p - 1] = static_cast<std::uint32_t>(file.FindExact(gis.Item(p)).value_or(0));
  }
  return matches;
}

Reconciled ReconcileKnownMatches(const KeyedCollection& gis, const KeyedCollection& file,
                                 const std::vector<std::uint32_t>& match_in_file) {
  std::vector<bool> keep_gis(gis.Count(), true);
  std::vector<bool> keep_file(file.Count(), true);
  for (std::size_t p = 0; p < match_in_file.size(); ++p) {
    const std::uint32_t match = match_in_file[p];
    // A repeated item of `gis` finds its match already struck.
    if (match == 0 || !keep_file[match - 1]) continue;
    keep_gis[p] = false;
    keep_file[match - 1] = false;
  }
  return Reconciled{gis.KeepOnly(keep_gis), file.KeepOnly(keep_file)};
}

}  // namespace quorvane
