// Changes to a KeyedCollection that run out of memory leave it as it was.
// Allocations are made to fail one at a time (testing/failing_allocation.h).

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "records/keyed_collection.h"
#include "records/keyed_collection_testing.h"
#include "testing/failing_allocation.h"

namespace quorvane {
namespace {

// Long enough that every item is an allocation of its own.
std::string LongId(int number) { return "control point " + std::to_string(number) + " of many"; }

std::vector<std::string> LongIds(int count) {
  std::vector<std::string> ids;
  for (int i = 0; i < count; ++i) ids.push_back(LongId(i));
  return ids;
}

// Whether `collection` holds exactly `items`, in order, each found by its
// key in another letter case and by itself, and nothing under `absent`.
void ExpectHolds(const KeyedCollection& collection, const std::vector<std::string>& items,
                 const std::string& absent) {
  ASSERT_EQ(Items(collection), items);
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::string upper = items[i];
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    EXPECT_EQ(collection.Find(upper), i + 1) << items[i];
    EXPECT_EQ(collection.FindExact(items[i]), i + 1) << items[i];
  }
  EXPECT_FALSE(collection.Contains(absent));
}

// Makes a collection of `items` and runs `change` on it with its N-th
// allocation failing, for N = 1, 2, ... until it goes through. After each
// failure the collection must be as it was, and must then take the change
// without failing and hold `after`. Returns how many allocations failed.
int ExpectStrongGuarantee(const std::vector<std::string>& items,
                           const std::function<void(KeyedCollection&)>& change,
                           const std::vector<std::string>& after) {
  const std::string absent = LongId(-1);
  int failures = 0;
  for (long n = 1;; ++n) {
    KeyedCollection collection = Collect(items);
    bool failed = false;
    try {
      FailingAllocation failing(n);
      change(collection);
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    if (!failed) {
      ExpectHolds(collection, after, absent);
      break;
    }
    ++failures;
    SCOPED_TRACE("allocation " + std::to_string(n) + " failed");
    ExpectHolds(collection, items, absent);
    change(collection);
    ExpectHolds(collection, after, absent);
    if (testing::Test::HasFailure()) return failures;
  }
  return failures;
}

// Every size up to a few growths of the items and of the index.
TEST(KeyedCollectionMemoryTest, TryAddThatRunsOutOfMemoryAddsNothing) {
  // An add allocates only when the items or the index must grow.
  int failures = 0;
  for (int size = 0; size <= 70; ++size) {
    SCOPED_TRACE("size " + std::to_string(size));
    const std::vector<std::string> items = LongIds(size);
    std::vector<std::string> after = items;
    after.push_back(LongId(size));
    failures += ExpectStrongGuarantee(
        items, [id = after.back()](KeyedCollection& c) { ASSERT_TRUE(c.TryAdd(id)); }, after);
  }
  EXPECT_GT(failures, 10) << "the adds allocated (almost) nothing";
}

TEST(KeyedCollectionMemoryTest, ReserveThatRunsOutOfMemoryChangesNothing) {
  const std::vector<std::string> items = LongIds(40);
  EXPECT_GT(ExpectStrongGuarantee(items, [](KeyedCollection& c) { c.Reserve(5000); }, items), 0);
}

TEST(KeyedCollectionMemoryTest, RemovalThatRunsOutOfMemoryRemovesNothing) {
  const std::vector<std::string> items = LongIds(40);
  std::vector<std::string> every_third_gone;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i % 3 != 0) every_third_gone.push_back(items[i]);
  }
  EXPECT_GT(ExpectStrongGuarantee(
                items,
                [](KeyedCollection& c) {
                  std::size_t at = 0;
                  c.RemoveIf([&at](std::string_view) { return at++ % 3 == 0; });
                },
                every_third_gone),
            0);

  std::vector<std::string> middle_gone = items;
  middle_gone.erase(middle_gone.begin() + 20);
  EXPECT_GT(ExpectStrongGuarantee(items, [](KeyedCollection& c) { c.Remove(21); }, middle_gone),
            0);
}

}  // namespace
}  // namespace quorvane
