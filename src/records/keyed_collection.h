#ifndef QUORVANE_RECORDS_KEYED_COLLECTION_H_
#define QUORVANE_RECORDS_KEYED_COLLECTION_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/unordered/unordered_flat_set.hpp>

#include "errors/generation_error.h"

namespace quorvane {

// An ordered, 1-based sequence of texts, each stored under itself as its key
// (the only way this system adds items). Keys are unique without regard to
// letter case (ASCII and Windows-1252 letters); items compare exactly.
// Changes give the strong guarantee: one that throws (running out of
// memory) leaves the collection as it was. Const calls may run on any
// number of threads while no thread changes the collection.
class KeyedCollection {
 public:
  KeyedCollection();
  KeyedCollection(KeyedCollection&&) noexcept = default;
  KeyedCollection& operator=(KeyedCollection&&) noexcept = default;

  // Appends `item` unless its key is present; returns whether it did.
  bool TryAdd(std::string_view item);
  bool Contains(std::string_view key) const { return Find(key).has_value(); }
  // The position of the item stored under `key`, if any.
  std::optional<std::size_t> Find(std::string_view key) const;
  // The position of `item` itself, letter case included, if it is here.
  std::optional<std::size_t> FindExact(std::string_view item) const;

  // Requires 1 <= position <= Count(). The view lasts until the next change.
  std::string_view Item(std::size_t position) const { return (*items_)[position - 1]; }
  std::size_t Count() const noexcept { return items_->size(); }
  // Makes room for `count` items in all.
  void Reserve(std::size_t count);
  // Removes the item at `position`; later items move down by one. Linear time.
  void Remove(std::size_t position);
  // Removes every item for which `remove(item)` is true, keeping the order of
  // the rest, in one linear pass.
  template <typename Predicate>
  void RemoveIf(Predicate remove);

 private:
  // The items end to end in one text: a few bytes each, where a string
  // apiece would take 32, and memory is what a run's tables cost most.
  class Items {
   public:
    std::size_t size() const noexcept { return ends_.size(); }
    std::string_view operator[](std::size_t index) const noexcept {
      const std::uint64_t begin = index == 0 ? 0 : ends_[index - 1];
      return std::string_view(text_).substr(begin, ends_[index] - begin);
    }
    // Both give the strong guarantee.
    void push_back(std::string_view item);
    void reserve(std::size_t count, std::size_t bytes);
    void pop_back() noexcept {
      ends_.pop_back();
      text_.resize(ends_.empty() ? 0 : ends_.back());
    }
    void swap(Items& other) noexcept {
      text_.swap(other.text_);
      ends_.swap(other.ends_);
    }

   private:
    std::string text_;
    std::vector<std::uint64_t> ends_;  // where each item ends in `text_`
  };
  // The index holds positions from 0 and hashes and compares the items they
  // stand for, folded; a text looks up the same way. The items live on the
  // heap so that the index's view of them survives a move of the collection.
  struct FoldedHash {
    using is_transparent = void;
    using is_avalanching = void;  // the hash mixes every bit itself
    const Items* items;
    std::size_t operator()(std::uint32_t index) const noexcept { return (*this)((*items)[index]); }
    std::size_t operator()(std::string_view key) const noexcept;
  };
  struct FoldedEqual {
    using is_transparent = void;
    const Items* items;
    bool operator()(std::uint32_t a, std::uint32_t b) const noexcept {
      return (*this)((*items)[a], b);
    }
    bool operator()(std::string_view key, std::uint32_t index) const noexcept;
    bool operator()(std::uint32_t index, std::string_view key) const noexcept {
      return (*this)(key, index);
    }
  };
  using Index = boost::unordered_flat_set<std::uint32_t, FoldedHash, FoldedEqual>;

  // Makes the index anew from the items; on failure leaves it as it was.
  void Reindex();

  std::unique_ptr<Items> items_;
  Index index_;
};

// True when `collection` holds `key`; false on any failure. Never throws.
bool KeyInCollection(const KeyedCollection& collection, std::string_view key) noexcept;

// Adds `id` under itself, or throws DuplicateError(duplicate_error, id) when
// the key is already present.
void RegisterId(KeyedCollection& collection, std::string_view id, DuplicateOf duplicate_error);

template <typename Predicate>
void KeyedCollection::RemoveIf(Predicate remove) {
  Items kept;
  for (std::size_t i = 0; i < items_->size(); ++i) {
    if (!remove((*items_)[i])) kept.push_back((*items_)[i]);
  }
  if (kept.size() == items_->size()) return;
  // Swapping keeps the vector the index looks at; a failed Reindex leaves
  // the old index, which fits the old items.
  items_->swap(kept);
  try {
    Reindex();
  } catch (...) {
    items_->swap(kept);
    throw;
  }
}

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_KEYED_COLLECTION_H_
