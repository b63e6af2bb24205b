/*
 * Keeps an ordered list of texts and a hash index that stores only their positions, counted from
 * 0. The index's hash and equality read the items through a pointer, so an item must be in the
 * list before its position is inserted, and a removal that shifts positions needs Reindex. Find
 * turns an index entry into a 1-based position, and FindExact builds on it.
 */
#include "records/keyed_collection.h"

#include <limits>
#include <new>

#include "records/text_hash.h"
#include "text/windows1252.h"

namespace quorvane {
namespace {

// Must fold as SameFolded does: keys that compare equal have to hash alike, or look-ups would miss
// them.
struct FoldCase {
  unsigned char operator()(char c) const noexcept {
    return static_cast<unsigned char>(UpperCase1252(c));
  }
};

bool SameFolded(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  if (a == b) return true;  // the usual case: one spelling
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && UpperCase1252(a[i]) != UpperCase1252(b[i])) return false;
  }
  return true;
}

// Positions are kept in 32 bits; more items could never fit in memory.
constexpr std::size_t kMostItems = std::numeric_limits<std::uint32_t>::max();

}  // namespace

std::size_t KeyedCollection::FoldedHash::operator()(std::string_view key) const noexcept {
  return static_cast<std::size_t>(HashText(key, FoldCase()));
}

bool KeyedCollection::FoldedEqual::operator()(std::string_view key,
                                              std::uint32_t index) const noexcept {
  return SameFolded(key, (*items)[index]);
}

void KeyedCollection::Items::push_back(std::string_view item) {
  text_.append(item);
  try {
    ends_.push_back(text_.size());
  } catch (...) {
    // Cuts the text back to where the last recorded item ends; shrinking a string does not
    // allocate.
    text_.resize(text_.size() - item.size());
    throw;
  }
}

void KeyedCollection::Items::reserve(std::size_t count, std::size_t bytes) {
  ends_.reserve(count);
  text_.reserve(bytes);
}

KeyedCollection::KeyedCollection()
    : items_(std::make_unique<Items>()),
      index_(0, FoldedHash{items_.get()}, FoldedEqual{items_.get()}) {}

bool KeyedCollection::TryAdd(std::string_view item) {
  if (items_->size() >= kMostItems) throw std::bad_alloc();
  // Added first so that the index can look at it: one probe, not two.
  items_->push_back(item);
  bool added = false;
  try {
    // With "cp17" at 0, adding "Cp17" places it at 1; the insert finds 0 equal and returns false,
    // and the new item is popped again.
    added = index_.insert(static_cast<std::uint32_t>(items_->size() - 1)).second;
  } catch (...) {
    items_->pop_back();
    throw;
  }
  if (!added) items_->pop_back();
  return added;
}

std::optional<std::size_t> KeyedCollection::Find(std::string_view key) const {
  const auto found = index_.find(key);
  if (found == index_.end()) return std::nullopt;
  return std::size_t{*found} + 1;
}

std::optional<std::size_t> KeyedCollection::FindExact(std::string_view item) const {
  const std::optional<std::size_t> position = Find(item);
  // One comparison is enough, since at most one item exists for each folded key.
  if (position && Item(*position) == item) return position;
  return std::nullopt;
}

void KeyedCollection::Reserve(std::size_t count) {
  if (count > kMostItems) throw std::bad_alloc();
  // Identifiers are usually six characters.
  constexpr std::size_t kUsualItemBytes = 6;
  items_->reserve(count, count * kUsualItemBytes);
  // If this throws, the items have only gained spare capacity and their contents are unchanged.
  index_.reserve(count);
}

void KeyedCollection::Remove(std::size_t position) {
  std::size_t at = 0;
  // RemoveIf asks about each item once and in order, so the counter equals the 1-based position; a
  // position outside the range removes nothing.
  RemoveIf([&at, position](std::string_view) { return ++at == position; });
}

void KeyedCollection::Reindex() {
  // Built aside so that a failed allocation leaves `index_` untouched until the move below.
  Index fresh(items_->size(), FoldedHash{items_.get()}, FoldedEqual{items_.get()});
  for (std::size_t i = 0; i < items_->size(); ++i) fresh.insert(static_cast<std::uint32_t>(i));
  index_ = std::move(fresh);
}

bool KeyInCollection(const KeyedCollection& collection, std::string_view key) noexcept {
  try {
    return collection.Contains(key);
  } catch (...) {
    return false;
  }
}

void RegisterId(KeyedCollection& collection, std::string_view id, DuplicateOf duplicate_error) {
  if (!collection.TryAdd(id)) throw DuplicateError(duplicate_error, id);
}

}  // namespace quorvane
