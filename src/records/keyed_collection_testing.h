#ifndef QUORVANE_RECORDS_KEYED_COLLECTION_TESTING_H_
#define QUORVANE_RECORDS_KEYED_COLLECTION_TESTING_H_

#include <string>
#include <vector>

#include "records/keyed_collection.h"

namespace quorvane {

// Test helpers: a collection of `items` (an item whose key is already there
// is left out), and a collection's items in order.
inline KeyedCollection Collect(const std::vector<std::string>& items) {
  KeyedCollection collection;
  for (const std::string& item : items) collection.TryAdd(item);
  return collection;
}

inline std::vector<std::string> Items(const KeyedCollection& collection) {
  std::vector<std::string> items;
  for (std::size_t i = 1; i <= collection.Count(); ++i) items.emplace_back(collection.Item(i));
  return items;
}

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_KEYED_COLLECTION_TESTING_H_
