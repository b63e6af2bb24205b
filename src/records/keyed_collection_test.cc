/*
 * Checks look-up, adding, removal and moving of a KeyedCollection, and the error RegisterId raises
 * for a duplicate. Collect turns a list of strings into a collection and Items turns it back, so
 * that order can be compared. Small cases pin down letter case and positions, a long pseudo-random
 * run is checked against a plain vector searched linearly, and the last test shares look-ups
 * between two threads.
 */
#include "records/keyed_collection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "errors/generation_error.h"
#include "records/keyed_collection_testing.h"

namespace quorvane {
namespace {

TEST(KeyedCollectionTest, KeysIgnoreCaseOfAsciiAndWindows1252Letters) {
  const KeyedCollection collection = Collect({"    a7", "\xE9t\xE9", "\x9A"});
  EXPECT_TRUE(KeyInCollection(collection, "    A7"));
  EXPECT_TRUE(KeyInCollection(collection, "\xC9T\xC9"));  // ÉTÉ
  // Bytes 8A and 9A are letters in Windows-1252 but control codes in Latin-1, so folding by
  // Latin-1 rules would fail here.
  EXPECT_TRUE(KeyInCollection(collection, "\x8A"));        // Š
  // Three leading spaces instead of four make another key: spaces are not trimmed.
  EXPECT_FALSE(KeyInCollection(collection, "   a7"));
  EXPECT_FALSE(KeyInCollection(collection, "\xDF"));      // ß has no upper case here
  EXPECT_EQ(collection.Find("\xC9T\xC9"), 2u);
}

// Find goes by key, FindExact by the item itself; TryAdd refuses a key that
// is there in another letter case and keeps the first item.
TEST(KeyedCollectionTest, ExactLookUpNeedsTheSameLetterCase) {
  KeyedCollection collection = Collect({"cp17", "CP4"});
  EXPECT_FALSE(collection.TryAdd("Cp17"));
  EXPECT_EQ(collection.Count(), 2u);
  EXPECT_EQ(collection.Find("Cp17"), 1u);
  EXPECT_EQ(collection.FindExact("Cp17"), std::nullopt);
  EXPECT_EQ(collection.FindExact("cp17"), 1u);
  EXPECT_EQ(collection.FindExact("CP4"), 2u);
  // A prefix of both items matches neither.
  EXPECT_EQ(collection.FindExact("CP"), std::nullopt);
}

TEST(KeyedCollectionTest, RemoveShiftsLaterItemsAndFreesTheKey) {
  KeyedCollection collection = Collect({"A", "B", "C"});
  collection.Remove(2);
  EXPECT_EQ(Items(collection), (std::vector<std::string>{"A", "C"}));
  EXPECT_FALSE(KeyInCollection(collection, "b"));
  // "C" moved from 3 to 2, so this fails if the index still holds the old positions.
  EXPECT_EQ(collection.Find("c"), 2u);
  EXPECT_TRUE(collection.TryAdd("b"));
  EXPECT_EQ(collection.Item(3), "b");
}

TEST(RegisterIdTest, SecondOccurrenceRaisesWithPrefixAndId) {
  KeyedCollection collection;
  RegisterId(collection, "    a7", DuplicateOf::kExport);
  try {
    RegisterId(collection, "    A7", DuplicateOf::kExport);
    FAIL() << "expected a duplicate error";
  } catch (const GenerationError& error) {
    EXPECT_EQ(error.number(), 1001);
    // Five spaces follow the colon, four of them the id's own: the id is shown untrimmed and as
    // spelt in the refused call.
    EXPECT_EQ(error.description(), "Duplicate Entry for CP ID found in GIS records:     A7");
  }
  EXPECT_EQ(collection.Count(), 1u);
}

// Growth, removal one by one and in passes, reserving, moving the collection
// and long keys, against a plain model of the same sequence.
TEST(KeyedCollectionTest, AgreesWithASimpleModelOverManyChanges) {
  KeyedCollection collection;
  std::vector<std::string> model;
  // Folds ASCII only, which is enough because the texts generated below are ASCII.
  const auto folded = [](std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
  };
  // Returns a 1-based position, or 0 when absent, to match `value_or(0)` on the collection's
  // answers.
  const auto model_find = [&](std::string_view key) -> std::size_t {
    for (std::size_t i = 0; i < model.size(); ++i) {
      if (folded(model[i]) == folded(key)) return i + 1;
    }
    return 0;
  };
  unsigned state = 12345;
  // Drops the low 8 bits, which repeat with short periods in a generator of this kind, and yields
  // 0 to 3999. The fixed seed makes each run repeat the same steps.
  auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 8) % 4000; };
  for (int step = 0; step < 3000; ++step) {
    const unsigned n = next();
    // 8 gives "ID4" and 9 gives "id4", so numbers often meet a key already present in the other
    // letter case.
    std::string text = (n % 2 ? "id" : "ID") + std::to_string(n / 2);
    if (n % 97 == 0) text += std::string(70, 'x');  // many words of the hash
    const std::size_t expected = model_find(text);
    ASSERT_EQ(collection.Find(text).value_or(0), expected) << text;
    const bool exact = expected != 0 && model[expected - 1] == text;
    ASSERT_EQ(collection.FindExact(text).value_or(0), exact ? expected : 0) << text;
    if (expected == 0) {
      ASSERT_TRUE(collection.TryAdd(text));
      // A key that is present is removed when n is a multiple of 3; otherwise adding it again must
      // be refused.
      model.push_back(text);
    } else if (n % 3 == 0) {
      collection.Remove(expected);
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(expected - 1));
    } else {
      ASSERT_FALSE(collection.TryAdd(text));
    }
    // True at steps 499, 999 and so on to 2999, which gives the digits 0 to 5. Items with the long
    // tail end in 'x' and stay.
    if (step % 500 == 499) {
      // Every item whose number ends in the step's digit goes in one pass.
      const char digit = static_cast<char>('0' + step / 500);
      const auto ends_in_digit = [digit](std::string_view item) { return item.back() == digit; };
      collection.RemoveIf(ends_in_digit);
      std::erase_if(model, ends_in_digit);
      collection.Reserve(model.size() * 2);
      // Moves out and back, so the steps that follow use an index whose pointer to the items has
      // been through two moves.
      KeyedCollection moved = std::move(collection);
      collection = std::move(moved);
      ASSERT_EQ(Items(collection), model);
    }
  }
  EXPECT_EQ(Items(collection), model);
  for (std::size_t i = 0; i < model.size(); ++i) ASSERT_EQ(collection.Find(model[i]), i + 1);
}

// Const look-ups write nothing, so threads may share them; the thread
// sanitizer build checks it.
TEST(KeyedCollectionTest, ThreadsShareConstLookUps) {
  std::vector<std::string> texts;
  for (int i = 0; i < 2000; ++i) texts.push_back("id" + std::to_string(i));
  const KeyedCollection collection = Collect(texts);
  // Each thread counts in its own element, so the counters need no lock.
  std::size_t found[2] = {};
  auto look_up = [&](int t) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // "id17" is sought as itself and as "ID17", which covers both the exact and the folded
      // look-up.
      if (collection.FindExact(texts[i]) == i + 1 && collection.Contains("ID" + texts[i].substr(2))) {
        ++found[t];
      }
    }
  };
  std::thread other(look_up, 1);
  look_up(0);
  // Must come before the counts are read, as the other thread writes `found[1]` until it ends.
  other.join();
  EXPECT_EQ(found[0], texts.size());
  EXPECT_EQ(found[1], texts.size());
}

}  // namespace
}  // namespace quorvane
