#include "records/keyed_collection.h"

#include <limits>
#include <stdexcept>
#include <utility>

#include "records/generation_error.h"
#include "records/text_hash.h"
#include "records/windows1252.h"

namespace quorvane {
namespace {

constexpr std::size_t kMinimumSlots = 16;
constexpr std::uint64_t kPositionMask = 0xFFFFFFFFULL;

std::uint64_t SlotWord(std::uint64_t hash, std::size_t position) {
  return (hash & ~kPositionMask) | position;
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

KeyedCollection::Stored KeyedCollection::Read(std::size_t index) const noexcept {
  const char* at = text_.data() + entries_[index];
  const std::uint64_t word = ReadSize(at);
  const std::string_view item(at, word >> 1);
  if ((word & 1) != 0) return Stored{item, item};
  at += item.size();
  const std::uint64_t key_size = ReadSize(at);
  return Stored{item, std::string_view(at, key_size)};
}

std::size_t KeyedCollection::SlotFor(std::string_view folded_key, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t high = hash & ~kPositionMask;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint64_t word = slots_[slot];
    if (word == 0) return slot;
    if ((word & ~kPositionMask) == high &&
        Read((word & kPositionMask) - 1).folded_key == folded_key) {
      return slot;
    }
  }
}

void KeyedCollection::EnsureIndex() const {
  if (slots_.empty()) Rebuild(entries_.size());
}

void KeyedCollection::Rebuild(std::size_t count) const {
  std::size_t size = kMinimumSlots;
  while (size / 4 * 3 < count) size *= 2;
  slots_.assign(size, 0);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::string_view key = Read(i).folded_key;
    const std::uint64_t hash = HashText(key);
    slots_[SlotFor(key, hash)] = SlotWord(hash, i + 1);
  }
}

void KeyedCollection::GrowSlots(std::size_t count) {
  if (slots_.size() / 4 * 3 < count) Rebuild(count);
}

void KeyedCollection::Reserve(std::size_t count) {
  entries_.reserve(count);
  GrowSlots(count);
}

void KeyedCollection::Append(std::string_view item, std::string_view folded_key,
                             std::size_t slot, std::uint64_t hash) {
  if (entries_.size() >= kPositionMask - 1) {
    throw std::length_error("too many items for a keyed collection");
  }
  entries_.push_back(text_.size());
  const bool key_is_item = item == folded_key;
  AppendSize(text_, (std::uint64_t{item.size()} << 1) | (key_is_item ? 1 : 0));
  text_ += item;
  if (!key_is_item) {
    AppendSize(text_, folded_key.size());
    text_ += folded_key;
  }
  if (slots_.size() / 4 * 3 < entries_.size()) {
    Rebuild(2 * entries_.size());
  } else {
    slots_[slot] = SlotWord(hash, entries_.size());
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

std::optional<std::size_t> KeyedCollection::Find(std::string_view key) const {
  EnsureIndex();
  const FoldedKey folded(key);
  const std::uint64_t word = slots_[SlotFor(folded.view(), HashText(folded.view()))];
  if (word == 0) return std::nullopt;
  return word & kPositionMask;
}

std::string_view KeyedCollection::Item(std::size_t position) const {
  if (position == 0 || position > entries_.size()) {
    throw std::out_of_range("no item at this position of a keyed collection");
  }
  return Read(position - 1).item;
}

void KeyedCollection::Remove(std::size_t position) {
  std::vector<bool> keep(entries_.size(), true);
  keep.at(position - 1) = false;
  Compact(keep);
}

void KeyedCollection::Compact(const std::vector<bool>& keep) {
  std::string text;
  std::vector<std::uint64_t> entries;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!keep[i]) continue;
    const std::uint64_t begin = entries_[i];
    const std::uint64_t end = i + 1 < entries_.size() ? entries_[i + 1] : text_.size();
    entries.push_back(text.size());
    text.append(text_, begin, end - begin);
  }
  text_ = std::move(text);
  entries_ = std::move(entries);
  std::vector<std::uint64_t>().swap(slots_);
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
    std::vector<bool> struck_from_file(file.Count());
    gis.RemoveIf([&](std::string_view item) {
      const auto position = file.Find(item);
      if (!position || struck_from_file[*position - 1] || file.Item(*position) != item) {
        return false;
      }
      struck_from_file[*position - 1] = true;
      return true;
    });
    std::size_t index = 0;
    file.RemoveIf([&](std::string_view) { return struck_from_file[index++]; });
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

}  // namespace quorvane
