#include "records/keyed_collection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/change_report.h"
#include "records/generation_error.h"

namespace quorvane {
namespace {

KeyedCollection Collect(const std::vector<std::string>& items) {
  KeyedCollection collection;
  for (const auto& item : items) collection.Add(item, item);
  return collection;
}

std::vector<std::string> Items(const KeyedCollection& collection) {
  std::vector<std::string> items;
  for (std::size_t i = 1; i <= collection.Count(); ++i) items.emplace_back(collection.Item(i));
  return items;
}

TEST(KeyedCollectionTest, KeysIgnoreCaseOfAsciiAndWindows1252Letters) {
  KeyedCollection collection = Collect({"    a7", "\xE9t\xE9", "\x9A"});
  EXPECT_TRUE(KeyInCollection(collection, "    A7"));
  EXPECT_TRUE(KeyInCollection(collection, "\xC9T\xC9"));  // ÉTÉ
  EXPECT_TRUE(KeyInCollection(collection, "\x8A"));        // Š
  EXPECT_FALSE(KeyInCollection(collection, "   a7"));
  EXPECT_FALSE(KeyInCollection(collection, "\xDF"));      // ß has no upper case here
}

TEST(KeyedCollectionTest, RemoveShiftsLaterItemsAndFreesTheKey) {
  KeyedCollection collection = Collect({"A", "B", "C"});
  collection.Remove(2);
  EXPECT_EQ(Items(collection), (std::vector<std::string>{"A", "C"}));
  EXPECT_FALSE(KeyInCollection(collection, "b"));
  collection.Add("b", "b");
  EXPECT_EQ(collection.Item(3), "b");
}

TEST(RegisterIdTest, SecondOccurrenceRaisesWithPrefixAndId) {
  KeyedCollection collection;
  RegisterId(collection, "    a7", 1001, "Duplicate Entry for CP ID found in GIS records: ");
  try {
    RegisterId(collection, "    A7", 1001, "Duplicate Entry for CP ID found in GIS records: ");
    FAIL() << "expected a duplicate error";
  } catch (const GenerationError& error) {
    EXPECT_EQ(error.number(), 1001);
    EXPECT_EQ(error.description(), "Duplicate Entry for CP ID found in GIS records:     A7");
  }
  EXPECT_EQ(collection.Count(), 1u);
}

struct ReconcileCase {
  std::vector<std::string> gis, file, gis_left, file_left;
};

class ReconcileTest : public testing::TestWithParam<ReconcileCase> {};

TEST_P(ReconcileTest, LeavesTheUnmatchedInOrder) {
  const ReconcileCase& c = GetParam();
  KeyedCollection gis = Collect(c.gis);
  KeyedCollection file = Collect(c.file);
  Reconcile(gis, file);
  EXPECT_EQ(Items(gis), c.gis_left);
  EXPECT_EQ(Items(file), c.file_left);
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

TEST(ChangeReportTest, BothEmpty) {
  EXPECT_EQ(BuildChangeReport(Collect({}), Collect({}), "DAT"),
            "No CP IDs were added to DAT file:\r\nNo CP IDs were removed from DAT file:");
}

TEST(ChangeReportTest, ListsAddedAndRemovedEachWithLineEnd) {
  EXPECT_EQ(BuildChangeReport(Collect({"   101", "   102"}), Collect({"    A7"}), "DIS"),
            "The following CP IDs were added to DIS file:\r\n   101\r\n   102\r\n"
            "The following CP IDs were removed from DIS file:\r\n    A7\r\n");
  EXPECT_EQ(BuildChangeReport(Collect({}), Collect({"   101"}), "DAT"),
            "No CP IDs were added to DAT file:\r\n"
            "The following CP IDs were removed from DAT file:\r\n   101\r\n");
}

}  // namespace
}  // namespace quorvane
