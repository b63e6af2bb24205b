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

std::uint32_t CheckedSize(std::size_t size) {
  if (size > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("text too long for a keyed collection");
  }
  return static_cast<std::uint32_t>(size);
}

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

std::string_view KeyedCollection::KeyOf(const Entry& entry) const {
  return std::string_view(text_.data() + entry.offset + entry.item_size, entry.key_size);
}

std::size_t KeyedCollection::SlotFor(std::string_view folded_key) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = HashText(folded_key) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t held = slots_[slot];
    if (held == kEmptySlot || KeyOf(entries_[held - 1]) == folded_key) return slot;
  }
}

void KeyedCollection::Rebuild(std::size_t capacity) {
  std::size_t size = kMinimumSlots;
  while (size < 2 * capacity) size *= 2;
  slots_.assign(size, kEmptySlot);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    slots_[SlotFor(KeyOf(entries_[i]))] = static_cast<std::uint32_t>(i + 1);
  }
}

void KeyedCollection::Reserve(std::size_t count) {
  entries_.reserve(count);
  if (2 * count > slots_.size()) Rebuild(count);
}

void KeyedCollection::Add(std::string_view item, std::string_view key) {
  if (entries_.size() >= std::numeric_limits<std::uint32_t>::max() - 1) {
    throw std::length_error("too many items for a keyed collection");
  }
  const Entry entry{text_.size(), CheckedSize(item.size()), CheckedSize(key.size())};
  text_ += item;
  const std::size_t key_start = text_.size();
  text_ += key;
  for (std::size_t i = key_start; i < text_.size(); ++i) text_[i] = UpperCase1252(text_[i]);
  entries_.push_back(entry);
  if (2 * entries_.size() > slots_.size()) {
    Rebuild(entries_.size());
  } else {
    slots_[SlotFor(KeyOf(entry))] = static_cast<std::uint32_t>(entries_.size());
  }
}

std::optional<std::size_t> KeyedCollection::Find(std::string_view key) const {
  if (slots_.empty()) return std::nullopt;
  // Keys are short, so folding into a small buffer spares an allocation.
  char small[64];
  std::string large;
  std::string_view folded;
  if (key.size() <= sizeof small) {
    for (std::size_t i = 0; i < key.size(); ++i) small[i] = UpperCase1252(key[i]);
    folded = std::string_view(small, key.size());
  } else {
    large = UpperCase1252(key);
    folded = large;
  }
  const std::uint32_t held = slots_[SlotFor(folded)];
  if (held == kEmptySlot) return std::nullopt;
  return held;
}

bool KeyedCollection::Contains(std::string_view key) const { return Find(key).has_value(); }

std::string_view KeyedCollection::Item(std::size_t position) const {
  const Entry& entry = entries_.at(position - 1);
  return std::string_view(text_.data() + entry.offset, entry.item_size);
}

void KeyedCollection::Remove(std::size_t position) {
  std::vector<bool> keep(entries_.size(), true);
  keep.at(position - 1) = false;
  Compact(keep);
}

void KeyedCollection::Compact(const std::vector<bool>& keep) {
  std::string text;
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!keep[i]) continue;
    const Entry& entry = entries_[i];
    entries.push_back(Entry{text.size(), entry.item_size, entry.key_size});
    text.append(text_, entry.offset, std::size_t{entry.item_size} + entry.key_size);
  }
  text_ = std::move(text);
  entries_ = std::move(entries);
  Rebuild(entries_.size());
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
  if (KeyInCollection(collection, id)) {
    throw GenerationError(number, std::string(prefix) + std::string(id));
  }
  collection.Add(id, id);
}

void Reconcile(KeyedCollection& gis, KeyedCollection& file) {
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
