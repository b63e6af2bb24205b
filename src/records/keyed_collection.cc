#include "records/keyed_collection.h"

#include <unordered_map>
#include <utility>

#include "records/generation_error.h"
#include "records/windows1252.h"

namespace quorvane {

void KeyedCollection::Add(std::string item, std::string_view key) {
  std::string folded = UpperCase1252(key);
  folded_keys_.insert(folded);
  entries_.push_back(Entry{std::move(item), std::move(folded)});
}

bool KeyedCollection::Contains(std::string_view key) const {
  return folded_keys_.count(UpperCase1252(key)) != 0;
}

const std::string& KeyedCollection::Item(std::size_t position) const {
  return entries_.at(position - 1).item;
}

void KeyedCollection::Remove(std::size_t position) {
  auto entry = entries_.begin() + static_cast<std::ptrdiff_t>(position - 1);
  folded_keys_.erase(entry->folded_key);
  entries_.erase(entry);
}

bool KeyInCollection(const KeyedCollection& theCollection, std::string_view sKey) noexcept {
  try {
    return theCollection.Contains(sKey);
  } catch (...) {
    return false;
  }
}

void RegisterId(KeyedCollection& collection, const std::string& id, int number,
                std::string_view prefix) {
  if (KeyInCollection(collection, id)) {
    throw GenerationError(number, std::string(prefix) + id);
  }
  collection.Add(id, id);
}

void Reconcile(KeyedCollection& gis, KeyedCollection& file) {
  // Walking `gis` in order and striking each item's first exact match in
  // `file` is the same as striking the exact common items: each pending
  // count says how many copies of a text in `file` are still unmatched.
  std::unordered_map<std::string, std::size_t> unmatched_in_file;
  for (std::size_t j = 1; j <= file.Count(); ++j) ++unmatched_in_file[file.Item(j)];

  std::unordered_map<std::string, std::size_t> struck_from_file;
  gis.RemoveIf([&](const std::string& item) {
    auto found = unmatched_in_file.find(item);
    if (found == unmatched_in_file.end() || found->second == 0) return false;
    --found->second;
    ++struck_from_file[item];
    return true;
  });
  file.RemoveIf([&](const std::string& item) {
    auto found = struck_from_file.find(item);
    if (found == struck_from_file.end() || found->second == 0) return false;
    --found->second;
    return true;
  });
}

}  // namespace quorvane
