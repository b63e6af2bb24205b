#include "records/reconcile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/keyed_collection_testing.h"

namespace quorvane {
namespace {

struct ReconcileCase {
  std::vector<std::string> gis, file, gis_left, file_left;
};

class ReconcileTest : public testing::TestWithParam<ReconcileCase> {};

// Items stored each under a key of its own, not under itself, so that
// Reconcile takes its general path.
KeyedCollection CollectUnderOtherKeys(const std::vector<std::string>& items) {
  KeyedCollection collection;
  for (std::size_t i = 0; i < items.size(); ++i) {
    collection.Add(items[i], "key " + std::to_string(i));
  }
  return collection;
}

// Both paths: items that are their own keys, and items under other keys.
TEST_P(ReconcileTest, LeavesTheUnmatchedInOrder) {
  const ReconcileCase& c = GetParam();
  for (const auto collect : {Collect, CollectUnderOtherKeys}) {
    KeyedCollection gis = collect(c.gis);
    KeyedCollection file = collect(c.file);
    Reconcile(gis, file);
    EXPECT_EQ(Items(gis), c.gis_left);
    EXPECT_EQ(Items(file), c.file_left);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReconcileTest,
    testing::Values(ReconcileCase{{}, {}, {}, {}},
                    ReconcileCase{{"A", "B"}, {"B", "A"}, {}, {}},
                    ReconcileCase{{"A", "B", "C"}, {"C"}, {"A", "B"}, {}},
                    ReconcileCase{{}, {"X", "Y"}, {}, {"X", "Y"}},
                    ReconcileCase{{"a7"}, {"A7"}, {"a7"}, {"A7"}},
                    ReconcileCase{{"A", "B", "C", "D"}, {"D", "E", "B"}, {"A", "C"}, {"E"}},
                    ReconcileCase{{"1", "2", "3"}, {"4", "5"}, {"1", "2", "3"}, {"4", "5"}}));

// Items repeated under different keys: each copy in `gis` matches at most one
// copy in `file`, earliest first.
TEST(ReconcileTest, RepeatedItemsMatchCopyForCopy) {
  KeyedCollection gis;
  KeyedCollection file;
  for (const char* key : {"k1", "k2", "k3"}) gis.Add("A", key);
  gis.Add("B", "k4");
  for (const char* key : {"k5", "k6"}) file.Add("A", key);
  file.Add("C", "k7");
  Reconcile(gis, file);
  EXPECT_EQ(Items(gis), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Items(file), (std::vector<std::string>{"C"}));
}

}  // namespace
}  // namespace quorvane
