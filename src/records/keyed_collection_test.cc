#include "records/keyed_collection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "records/change_report.h"
#include "errors/generation_error.h"
#include "records/keyed_collection_testing.h"

namespace quorvane {
namespace {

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
  RegisterId(collection, "    a7", DuplicateOf::kExportForDat);
  try {
    RegisterId(collection, "    A7", DuplicateOf::kExportForDat);
    FAIL() << "expected a duplicate error";
  } catch (const GenerationError& error) {
    EXPECT_EQ(error.number(), 1001);
    EXPECT_EQ(error.description(), "Duplicate Entry for CP ID found in GIS records:     A7");
  }
  EXPECT_EQ(collection.Count(), 1u);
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
  std::vector<RecordPosition> positions(views.size());
  collection.FindExactAll(views, positions.data());
  for (std::size_t i = 0; i < views.size(); ++i) {
    const std::optional<std::size_t> found = collection.FindExact(views[i]);
    EXPECT_EQ(positions[i], found ? RecordPosition::At(*found) : RecordPosition()) << views[i];
  }
  EXPECT_TRUE(positions[5000].IsNone());  // same key as "cp17", different item
  EXPECT_EQ(positions[5001].Position(), 5u);
}

// Look-ups need the index: a new collection has one and adding or removing
// keeps it; Trim(true) and KeepOnly leave none until BuildIndex().
TEST(KeyedCollectionTest, LookUpsNeedTheIndexOnlyAnExplicitStepBuilds) {
  EXPECT_FALSE(KeyedCollection().Contains("A"));
  KeyedCollection collection = Collect({"A", "B", "C"});
  collection.Remove(1);
  collection.Trim(false);
  EXPECT_EQ(collection.Find("c"), 2u);

  const KeyedCollection kept = collection.KeepOnly({false, true});
  EXPECT_FALSE(kept.HasIndex());
  collection.Trim(true);
  EXPECT_FALSE(collection.HasIndex());
#ifdef NDEBUG
  EXPECT_THROW(collection.Find("B"), std::logic_error);
  EXPECT_FALSE(KeyInCollection(kept, "C"));  // never throws
#else
  EXPECT_DEATH(collection.Find("B"), "needs the index");
  EXPECT_DEATH(kept.FindExact("C"), "needs the index");
#endif
  EXPECT_EQ(Items(collection), (std::vector<std::string>{"B", "C"}));  // still listed

  collection.BuildIndex();
  EXPECT_EQ(collection.Find("b"), 1u);
  EXPECT_EQ(collection.FindExact("C"), 2u);
  EXPECT_TRUE(collection.TryAdd("D", "D"));
  EXPECT_EQ(collection.Find("d"), 3u);
}

TEST(KeyedCollectionTest, BrokenPreconditionsStopADebugBuild) {
#ifdef NDEBUG
  GTEST_SKIP() << "preconditions are asserted in debug builds";
#else
  KeyedCollection collection = Collect({"A"});
  EXPECT_DEATH(collection.Add("a", "a"), "not present");
  EXPECT_DEATH(collection.KeepOnly({true, false}), "a flag for each item");
#endif
}

// Const look-ups write nothing, so threads may share them; the thread
// sanitizer build checks it.
TEST(KeyedCollectionTest, ThreadsShareConstLookUps) {
  std::vector<std::string> texts;
  for (int i = 0; i < 2000; ++i) texts.push_back("id" + std::to_string(i));
  KeyedCollection collection = Collect(texts);
  collection.Trim(true);
  collection.BuildIndex();
  std::vector<std::string_view> views(texts.begin(), texts.end());
  std::vector<RecordPosition> positions[2] = {std::vector<RecordPosition>(views.size()),
                                              std::vector<RecordPosition>(views.size())};
  std::size_t found[2] = {};
  auto look_up = [&](int t) {
    collection.FindExactAll(views, positions[t].data());
    for (const std::string& text : texts) found[t] += collection.Contains(text) ? 1 : 0;
  };
  std::thread other(look_up, 1);
  look_up(0);
  other.join();
  for (int t = 0; t < 2; ++t) {
    EXPECT_EQ(found[t], texts.size());
    for (std::size_t i = 0; i < views.size(); ++i) ASSERT_EQ(positions[t][i].Position(), i + 1);
  }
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
