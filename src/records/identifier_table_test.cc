#include "records/identifier_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {
namespace {

constexpr std::uint32_t kNone = IdentifierTable::kNoPoint;

// Identifiers of any length: six bytes go by batch, others one by one, in
// order, as a run registers them.
class Side {
 public:
  Side(IdentifierTable& table, IdentifierSide side) : table_(table), side_(side) {}

  // Registers `ids`; returns the index of the first duplicate or ids.size(),
  // and sets found() for each registered one.
  std::size_t Register(const std::vector<std::string>& ids) {
    found_.assign(ids.size(), kNone);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const auto point = static_cast<std::uint32_t>(i);
      if (ids[i].size() == 6) {
        IdentifierBytes bytes;
        std::copy(ids[i].begin(), ids[i].end(), bytes.begin());
        if (table_.Register(side_, {&bytes, 1}, point, {&found_[i], 1}) != 1) return i;
      } else if (!table_.RegisterWide(side_, ids[i], point, found_[i])) {
        return i;
      }
    }
    return ids.size();
  }
  const std::vector<std::uint32_t>& found() const { return found_; }

 private:
  IdentifierTable& table_;
  IdentifierSide side_;
  std::vector<std::uint32_t> found_;
};

TEST(IdentifierTableTest, KeysIgnoreCaseOfAsciiAndWindows1252Letters) {
  IdentifierTable table;
  Side exported(table, IdentifierSide::kExport);
  ASSERT_EQ(exported.Register({"    a7", "  \xE9t\xE9", "     \x9A", "     \xDF", "toolong1"}), 5u);
  Side dat(table, IdentifierSide::kDatFile);
  // Each key once per side: a second spelling is a duplicate.
  EXPECT_EQ(dat.Register({"    A7", "    a7"}), 1u);
  EXPECT_EQ(Side(table, IdentifierSide::kDisFile).Register({"  \xC9T\xC9", "  \xE9t\xE9"}), 1u);
  EXPECT_EQ(Side(table, IdentifierSide::kDisFile).Register({"     \x8A", "     \x9A"}), 1u);
  IdentifierTable other;
  EXPECT_EQ(Side(other, IdentifierSide::kExport).Register({"TOOLONG1", "toolong1"}), 1u);
  // ß has no upper case here; ÿ's is Ÿ.
  EXPECT_EQ(Side(table, IdentifierSide::kDatFile).Register({"     \xDF", "    \xFF" "7", "    \x9F" "7"}), 2u);
}

// A file's identifier finds the export's point only when spelt exactly alike.
TEST(IdentifierTableTest, FindsThePointOfTheExactSpellingOnly) {
  IdentifierTable table;
  Side exported(table, IdentifierSide::kExport);
  ASSERT_EQ(exported.Register({"  cp17", "   CP4", "  \xE9t\xE9", "long id"}), 4u);
  Side dat(table, IdentifierSide::kDatFile);
  ASSERT_EQ(dat.Register({"   CP4", "  Cp17", "  \xC9T\xC9", "   new", "LONG ID", "long id"}), 5u)
      << "LONG ID and long id are one key";
  EXPECT_EQ(dat.found(), (std::vector<std::uint32_t>{1, kNone, kNone, kNone, kNone, kNone}));
  Side dis(table, IdentifierSide::kDisFile);
  ASSERT_EQ(dis.Register({"long id", "  cp17", "  \xE9t\xE9"}), 3u);
  EXPECT_EQ(dis.found(), (std::vector<std::uint32_t>{3, 0, 2}));
}

// Many more identifiers than the table first had room for, in all sides.
TEST(IdentifierTableTest, GrowsWithoutLosingAnIdentifier) {
  IdentifierTable table(10);
  std::vector<std::string> ids;
  for (int i = 0; i < 100000; ++i) {
    std::string id = std::to_string(i);
    ids.push_back(std::string(6 - id.size(), ' ') + id);
  }
  ASSERT_EQ(Side(table, IdentifierSide::kExport).Register(ids), ids.size());
  std::vector<std::string> file(ids.rbegin(), ids.rend());
  Side dat(table, IdentifierSide::kDatFile);
  ASSERT_EQ(dat.Register(file), file.size());
  for (std::size_t i = 0; i < file.size(); ++i) ASSERT_EQ(dat.found()[i], file.size() - 1 - i);
  EXPECT_EQ(table.size(), ids.size());
  EXPECT_EQ(Side(table, IdentifierSide::kDatFile).Register({ids[4321]}), 0u);
}

// The classic strike-out, on sides whose keys are unique: for each export
// identifier the first file identifier equal to it, letter case included.
std::vector<std::uint32_t> StrikeOut(const std::vector<std::string>& export_ids,
                                     const std::vector<std::string>& file_ids) {
  std::vector<std::uint32_t> found(file_ids.size(), kNone);
  std::vector<bool> struck(file_ids.size());
  for (std::size_t point = 0; point < export_ids.size(); ++point) {
    for (std::size_t row = 0; row < file_ids.size(); ++row) {
      if (!struck[row] && file_ids[row] == export_ids[point]) {
        struck[row] = true;
        found[row] = static_cast<std::uint32_t>(point);
        break;
      }
    }
  }
  return found;
}

// Sides drawn from a few identifiers in random letter case and order, so
// that exact matches, key-only matches and misses all occur.
TEST(IdentifierTableTest, AgreesWithTheClassicStrikeOut) {
  std::mt19937 random(20261217);
  const std::vector<std::string> pool = {"    a1", "    b2", "  c3  ", "    d4", "  e5xy",
                                         "    f6", "   a1 ", "x",      "quite long"};
  const auto draw = [&](IdentifierTable& table, IdentifierSide side) {
    std::vector<std::string> items;
    const std::size_t count = random() % (pool.size() + 1);
    for (std::size_t i = 0; i < count; ++i) {
      std::string item = pool[random() % pool.size()];
      for (char& c : item) {
        if (c >= 'a' && c <= 'z' && random() % 4 == 0) c = static_cast<char>(c - 'a' + 'A');
      }
      // As a run keeps them: up to the first duplicate of a key, which ends it.
      IdentifierTable scratch;
      items.push_back(item);
      if (Side(scratch, side).Register(items) != items.size()) items.pop_back();
    }
    Side registered(table, side);
    EXPECT_EQ(registered.Register(items), items.size());
    return std::make_pair(items, registered.found());
  };
  for (int round = 0; round < 2000; ++round) {
    IdentifierTable table;
    const auto [export_ids, unused] = draw(table, IdentifierSide::kExport);
    const auto [file_ids, found] = draw(table, IdentifierSide::kDatFile);
    ASSERT_EQ(found, StrikeOut(export_ids, file_ids)) << "round " << round;
  }
}

}  // namespace
}  // namespace quorvane
