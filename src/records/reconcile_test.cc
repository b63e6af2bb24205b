/*
 * Tests the comparison of two identifier collections and the report made from its result. Worked
 * cases fix the leftovers and their order, and random rounds compare both ExactMatches and
 * Reconcile with StrikeOut, a plain quadratic search over lists. The report tests build their
 * Reconciled values by hand, so they do not depend on the matching.
 */
#include "records/reconcile.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "records/change_report.h"
#include "records/keyed_collection_testing.h"

namespace quorvane {
namespace {

// Copies the views into strings, since the expected lists hold strings and vectors of different
// element types do not compare.
std::vector<std::string> Strings(const std::vector<std::string_view>& views) {
  return std::vector<std::string>(views.begin(), views.end());
}

struct ReconcileCase {
  std::vector<std::string> export_ids, file_ids, added, removed;
};

class ReconcileTest : public testing::TestWithParam<ReconcileCase> {};

TEST_P(ReconcileTest, LeavesTheUnmatchedInOrder) {
  const ReconcileCase& c = GetParam();
  // Both collections are named locals because the result holds views into them; temporaries would
  // be gone before the checks below read those views.
  const KeyedCollection export_ids = Collect(c.export_ids);
  const KeyedCollection file_ids = Collect(c.file_ids);
  const Reconciled left = Reconcile(export_ids, file_ids, ExactMatches(export_ids, file_ids));
  EXPECT_EQ(Strings(left.added), c.added);
  EXPECT_EQ(Strings(left.removed), c.removed);
}

// In the case with four export items, B and D are struck although their order differs in the file.
// A and C remain as added and E as removed, each in the order of its own list.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReconcileTest,
    testing::Values(ReconcileCase{{}, {}, {}, {}},
                    ReconcileCase{{"A", "B"}, {"B", "A"}, {}, {}},
                    ReconcileCase{{"A", "B", "C"}, {"C"}, {"A", "B"}, {}},
                    ReconcileCase{{}, {"X", "Y"}, {}, {"X", "Y"}},
                    // One key, but not the same item: letter case and spaces count.
                    ReconcileCase{{"a7", " B"}, {"A7", "B"}, {"a7", " B"}, {"A7", "B"}},
                    ReconcileCase{{"A", "B", "C", "D"}, {"D", "E", "B"}, {"A", "C"}, {"E"}},
                    ReconcileCase{{"1", "2", "3"}, {"4", "5"}, {"1", "2", "3"}, {"4", "5"}}));

// The classic strike-out: for each identifier of the export in order, the
// first identifier of the file equal to it that is not yet struck; both are
// struck.
struct StruckOut {
  // One entry for each export identifier, in order, so that it compares directly with what
  // ExactMatches returns.
  MatchList matches;
  std::vector<std::string> added, removed;
};

StruckOut StrikeOut(const std::vector<std::string>& export_ids,
                    const std::vector<std::string>& file_ids) {
  StruckOut result;
  std::vector<bool> struck(file_ids.size());
  for (const std::string& id : export_ids) {
    // Starts as none, which keeps the search running; the first hit sets it and ends the loop.
    RecordPosition match;
    for (std::size_t row = 0; row < file_ids.size() && match.IsNone(); ++row) {
      if (!struck[row] && file_ids[row] == id) {
        struck[row] = true;
        match = RecordPosition::At(row + 1);
      }
    }
    result.matches.push_back(match);
    if (match.IsNone()) result.added.push_back(id);
  }
  for (std::size_t row = 0; row < file_ids.size(); ++row) {
    if (!struck[row]) result.removed.push_back(file_ids[row]);
  }
  return result;
}

// Collections drawn from a few identifiers in random letter case and order,
// so that exact matches, key-only matches and misses all occur.
TEST(ReconcileTest, AgreesWithTheClassicStrikeOut) {
  // The fixed seed gives the same rounds on every run, so the round number in a failure message is
  // enough to find the case again.
  std::mt19937 random(20261217);
  const std::vector<std::string> pool = {"a1", "b2", "c3", "d4", "e5", "f6", " a1", "xy", "q"};
  const auto draw = [&] {
    std::vector<std::string> items;
    // The count runs from 0 to the size of the pool, so empty collections occur too.
    const std::size_t count = random() % (pool.size() + 1);
    for (std::size_t i = 0; i < count; ++i) {
      std::string item = pool[random() % pool.size()];
      for (char& c : item) {
        if (c >= 'a' && c <= 'z' && random() % 4 == 0) c = static_cast<char>(c - 'a' + 'A');
      }
      items.push_back(item);
    }
    return Items(Collect(items));  // as the collection keeps them: first of each key
  };
  for (int round = 0; round < 2000; ++round) {
    const std::vector<std::string> export_items = draw();
    const std::vector<std::string> file_items = draw();
    // The drawn lists have already been through a collection, so collecting them again drops
    // nothing. Row numbers in StrikeOut therefore agree with positions in the collections.
    const KeyedCollection export_ids = Collect(export_items);
    const KeyedCollection file_ids = Collect(file_items);
    const StruckOut expected = StrikeOut(export_items, file_items);
    const MatchList matches = ExactMatches(export_ids, file_ids);
    // Checked first because Reconcile requires exactly these matches; a wrong list would make the
    // later comparisons meaningless.
    ASSERT_EQ(matches, expected.matches) << "round " << round;
    const Reconciled left = Reconcile(export_ids, file_ids, matches);
    ASSERT_EQ(Strings(left.added), expected.added) << "round " << round;
    ASSERT_EQ(Strings(left.removed), expected.removed) << "round " << round;
  }
}

TEST(ChangeReportTest, BothEmpty) {
  // With nothing removed, the report ends without a line end, whereas a list of removed items ends
  // with one.
  EXPECT_EQ(BuildChangeReport(Reconciled{}, "DAT"),
            "No CP IDs were added to DAT file:\r\nNo CP IDs were removed from DAT file:");
}

// Identifiers appear with their padding, as given. The views here refer to string literals, which
// outlive the call.
TEST(ChangeReportTest, ListsAddedAndRemovedEachWithLineEnd) {
  EXPECT_EQ(BuildChangeReport(Reconciled{{"   101", "   102"}, {"    A7"}}, "DIS"),
            "The following CP IDs were added to DIS file:\r\n   101\r\n   102\r\n"
            "The following CP IDs were removed from DIS file:\r\n    A7\r\n");
  EXPECT_EQ(BuildChangeReport(Reconciled{{}, {"   101"}}, "DAT"),
            "No CP IDs were added to DAT file:\r\n"
            "The following CP IDs were removed from DAT file:\r\n   101\r\n");
}

}  // namespace
}  // namespace quorvane
