#include "records/keyed_collection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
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

// Items repeated under different keys: each copy in `gis` strikes at most one
// copy in `file`, earliest first.
TEST(ReconcileTest, RepeatedItemsStrikeCopyForCopy) {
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

// Growth, removal and long keys against a plain model of the same sequence.
TEST(KeyedCollectionTest, AgreesWithASimpleModelOverManyChanges) {
  KeyedCollection collection;
  std::vector<std::string> model;
  auto folded = [](const std::string& text) {
    std::string upper;
    for (char c : text) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    return upper;
  };
  auto model_find = [&](const std::string& key) -> std::size_t {
    for (std::size_t i = 0; i < model.size(); ++i) {
      if (folded(model[i]) == folded(key)) return i + 1;
    }
    return 0;
  };
  unsigned state = 12345;
  auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 8) % 4000; };
  for (int step = 0; step < 3000; ++step) {
    const unsigned n = next();
    std::string text = (n % 2 ? "id" : "ID") + std::to_string(n / 2);
    if (n % 97 == 0) text += std::string(70, 'x');  // longer than the small fold buffer
    const std::size_t expected = model_find(text);
    ASSERT_EQ(collection.Find(text).value_or(0), expected) << text;
    if (expected == 0) {
      ASSERT_TRUE(collection.TryAdd(text, text));
      model.push_back(text);
    } else if (n % 3 == 0) {
      collection.Remove(expected);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(expected - 1));
    } else {
      ASSERT_FALSE(collection.TryAdd(text, text));
    }
  }
  EXPECT_EQ(Items(collection), model);
}

TEST(KeyedCollectionTest, BatchCallsAgreeWithSingleCalls) {
  KeyedCollection collection;
  std::vector<std::string> texts;
  for (int i = 0; i < 5000; ++i) texts.push_back((i % 2 ? "cp" : "CP") + std::to_string(i));
  std::vector<std::string_view> views(texts.begin(), texts.end());
  views.push_back("Cp17");  // the key of "cp17", present once the batch reaches it
  views.push_back("never added");
  EXPECT_EQ(collection.AddAll(views), 5000u);
  EXPECT_EQ(collection.Count(), 5000u);

  views.back() = "CP4";  // stored exactly as "CP4"
  std::vector<std::uint32_t> positions(views.size());
  collection.FindExactAll(views, positions.data());
  for (std::size_t i = 0; i < views.size(); ++i) {
    EXPECT_EQ(positions[i], collection.FindExact(views[i]).value_or(0)) << views[i];
  }
  EXPECT_EQ(positions[5000], 0u);  // same key as "cp17", different item
  EXPECT_EQ(positions[5001], 5u);
}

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
