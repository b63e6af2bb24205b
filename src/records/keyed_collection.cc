#include "records/keyed_collection.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <utility>

#include "io/native_file.h"
#include "errors/generation_error.h"
#include "records/prefetch.h"
#include "records/text_hash.h"
#include "records/varint.h"
#include "text/windows1252.h"

namespace quorvane {
namespace {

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

}  // namespace

KeyedCollection::KeyedCollection() : index_(0) {}

KeyedCollection::Stored KeyedCollection::ReadAt(std::uint64_t offset) const noexcept {
  const char* at = text_.data() + offset;
  const std::uint64_t word = ReadVarint(at);
  // Sizes were those of texts in memory, so they fit a std::size_t.
  const std::string_view item(at, static_cast<std::size_t>(word >> 1));
  at += item.size();
  std::string_view folded_key = item;
  if ((word & 1) == 0) {
    const auto key_size = static_cast<std::size_t>(ReadVarint(at));
    folded_key = std::string_view(at, key_size);
    at += key_size;
  }
  return Stored{item, folded_key, static_cast<std::size_t>(ReadVarint(at))};
}

std::uint64_t KeyedCollection::AppendEntry(std::string_view item, std::string_view folded_key) {
  const std::uint64_t offset = text_.size();
  if (offset >= KeyIndex::kOffsetLimit) throw std::length_error("keyed collection too large");
  entries_.push_back(offset);
  const bool key_is_item = item == folded_key;
  AppendVarint(text_, (std::uint64_t{item.size()} << 1) | (key_is_item ? 1 : 0));
  text_ += item;
  if (!key_is_item) {
    AppendVarint(text_, folded_key.size());
    text_ += folded_key;
  }
  AppendVarint(text_, entries_.size());
  return offset;
}

std::size_t KeyedCollection::SlotFor(std::string_view folded_key, std::uint64_t hash) const {
  return index_.SlotFor(folded_key, hash,
                        [this](std::uint64_t offset) { return ReadAt(offset).folded_key; });
}

void KeyedCollection::RequireIndex() const {
  assert(HasIndex() && "a look-up needs the index: BuildIndex() after Trim(true) or KeepOnly");
  if (!HasIndex()) throw std::logic_error("keyed collection looked up without its index");
}

void KeyedCollection::BuildIndex() {
  if (!HasIndex()) RebuildIndex(entries_.size());
}

void KeyedCollection::RebuildIndex(std::size_t count) {
  index_ = KeyIndex(count);
  for (const std::uint64_t offset : entries_) {
    const std::string_view key = ReadAt(offset).folded_key;
    const std::uint64_t hash = HashText(key);
    index_.Put(SlotFor(key, hash), hash, offset);
  }
}

void KeyedCollection::PrefetchSlot(std::uint64_t hash, bool entry_too) const noexcept {
  index_.PrefetchHome(hash);
  if (!entry_too) return;
  if (const std::optional<std::uint64_t> offset = index_.OffsetAtHome(hash)) {
    Prefetch(text_.data() + *offset);
  }
}

std::size_t KeyedCollection::AddAll(const std::vector<std::string_view>& items) {
  BuildIndex();
  std::vector<std::uint64_t> hashes(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) hashes[i] = HashText(FoldedKey(items[i]).view());
  constexpr std::size_t kAhead = 16;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i + kAhead < items.size()) PrefetchSlot(hashes[i + kAhead], false);
    const FoldedKey folded(items[i]);
    const std::size_t slot = SlotFor(folded.view(), hashes[i]);
    if (index_.OffsetIn(slot)) return i;
    Append(items[i], folded.view(), slot, hashes[i]);
  }
  return items.size();
}

void KeyedCollection::FindExactAll(const std::vector<std::string_view>& items,
                                   RecordPosition* positions) const {
  RequireIndex();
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
    const std::optional<std::uint64_t> offset = index_.OffsetIn(SlotFor(folded.view(), hashes[i]));
    const Stored stored = offset ? ReadAt(*offset) : Stored{};
    positions[i] = offset && stored.item == items[i] ? RecordPosition::At(stored.position)
                                                     : RecordPosition();
  }
}

namespace {

// Gives back the room `buffer` holds for growth when it is much: room never
// written to costs address space alone, while giving it back copies the
// contents to fresh memory.
template <typename Buffer>
void ShrinkIfMostlyUnused(Buffer& buffer) {
  if (buffer.capacity() - buffer.size() > buffer.size() / 4) buffer.shrink_to_fit();
}

}  // namespace

void KeyedCollection::Trim(bool drop_index) {
  ShrinkIfMostlyUnused(text_);
  ShrinkIfMostlyUnused(entries_);
  if (drop_index) index_ = KeyIndex();
}

void KeyedCollection::Reserve(std::size_t count) {
  entries_.reserve(count);
  // Room for short items such as identifiers: size, six bytes, position.
  text_.reserve(count * 10);
  AdviseHugePages(entries_.data(), entries_.capacity() * sizeof(std::uint64_t));
  AdviseHugePages(text_.data(), text_.capacity());
  if (!index_.Fits(count)) RebuildIndex(count);
}

void KeyedCollection::Expect(std::size_t count) noexcept {
  try {
    Reserve(count);
  } catch (...) {
    // Room not to be had now is left to growth. A failed rebuild leaves the
    // index as it was.
  }
}

void KeyedCollection::Append(std::string_view item, std::string_view folded_key,
                             std::size_t slot, std::uint64_t hash) {
  index_.Put(slot, hash, AppendEntry(item, folded_key));
  // Twice as many slots: three eighths full. Past the hash bits the slots
  // keep, the keys are hashed again, with room for as many as there were slots.
  if (!index_.Fits(entries_.size()) && !index_.Grow()) RebuildIndex(index_.SlotCount());
}

bool KeyedCollection::TryAdd(std::string_view item, std::string_view key) {
  BuildIndex();
  const FoldedKey folded(key);
  const std::uint64_t hash = HashText(folded.view());
  const std::size_t slot = SlotFor(folded.view(), hash);
  if (index_.OffsetIn(slot)) return false;
  items_are_keys_ = items_are_keys_ && item == key;
  Append(item, folded.view(), slot, hash);
  return true;
}

void KeyedCollection::Add(std::string_view item, std::string_view key) {
  [[maybe_unused]] const bool added = TryAdd(item, key);
  assert(added && "Add requires a key that is not present");
}

std::optional<KeyedCollection::Stored> KeyedCollection::Lookup(std::string_view key) const {
  RequireIndex();
  const FoldedKey folded(key);
  const std::optional<std::uint64_t> offset =
      index_.OffsetIn(SlotFor(folded.view(), HashText(folded.view())));
  if (!offset) return std::nullopt;
  return ReadAt(*offset);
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
  KeepInPlace(keep);
}

void KeyedCollection::KeepInPlace(const std::vector<bool>& keep) {
  const bool indexed = HasIndex();
  *this = KeepOnly(keep);
  if (indexed) BuildIndex();
}

KeyedCollection KeyedCollection::KeepOnly(const std::vector<bool>& keep) const {
  assert(keep.size() == entries_.size() && "KeepOnly requires a flag for each item");
  KeyedCollection kept;
  kept.index_ = KeyIndex();
  kept.items_are_keys_ = items_are_keys_;
  // Room at once: growing a large collection by doubling would copy it and
  // touch fresh memory each time. Items are alike, so the kept share of the
  // text is a fair guess at what the kept ones take.
  const auto kept_count = static_cast<std::size_t>(std::count(keep.begin(), keep.end(), true));
  kept.entries_.reserve(kept_count);
  if (!entries_.empty()) kept.text_.reserve((text_.size() / entries_.size() + 1) * kept_count);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!keep[i]) continue;
    const Stored stored = ReadAt(entries_[i]);
    kept.AppendEntry(stored.item, stored.folded_key);
  }
  return kept;
}

bool KeyInCollection(const KeyedCollection& theCollection, std::string_view sKey) noexcept {
  try {
    return theCollection.Contains(sKey);
  } catch (...) {
    return false;
  }
}

void RegisterId(KeyedCollection& collection, std::string_view id, DuplicateOf duplicate_error) {
  if (!collection.TryAdd(id, id)) throw DuplicateError(duplicate_error, id);
}

}  // namespace quorvane
