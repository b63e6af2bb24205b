#include "records/key_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/text_hash.h"

namespace quorvane {
namespace {

TEST(KeyIndexTest, SizeIsThePowerOfTwoThatKeepsItThreeQuartersFullAtMost) {
  EXPECT_FALSE(KeyIndex().Built());
  struct Case {
    std::size_t count, slots;
  };
  for (const Case c : {Case{0, 16}, Case{12, 16}, Case{13, 32}, Case{100000, 262144}}) {
    const KeyIndex index(c.count);
    EXPECT_EQ(index.SlotCount(), c.slots) << c.count;
    EXPECT_TRUE(index.Fits(c.count));
    EXPECT_FALSE(index.Fits(c.slots / 4 * 3 + 1));
  }
}

// Keys stand in a vector, their offsets being their places in it. However
// badly the hash spreads them, every key is found through growth, and
// absent keys are not.
class KeyIndexHashTest
    : public testing::TestWithParam<std::function<std::uint64_t(std::string_view)>> {};

TEST_P(KeyIndexHashTest, FindsEachKeyAfterGrowing) {
  const auto& hash = GetParam();
  std::vector<std::string> keys;
  KeyIndex index(0);
  const auto key_at = [&keys](std::uint64_t offset) { return std::string_view(keys[offset]); };
  for (int i = 0; i < 3000; ++i) {
    std::string key = "K" + std::to_string(i);
    const std::size_t slot = index.SlotFor(key, hash(key), key_at);
    ASSERT_FALSE(index.OffsetIn(slot));
    keys.push_back(key);
    index.Put(slot, hash(key), keys.size() - 1);
    if (!index.Fits(keys.size())) {
      ASSERT_TRUE(index.Grow());
    }
  }
  EXPECT_EQ(index.SlotCount(), 4096u);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::optional<std::uint64_t> offset =
        index.OffsetIn(index.SlotFor(keys[i], hash(keys[i]), key_at));
    ASSERT_EQ(offset, i) << keys[i];
  }
  EXPECT_FALSE(index.OffsetIn(index.SlotFor("K3000", hash("K3000"), key_at)));
}

INSTANTIATE_TEST_SUITE_P(
    Hashes, KeyIndexHashTest,
    testing::Values([](std::string_view key) { return HashText(key); },
                    // All in one slot: only the keys tell them apart.
                    [](std::string_view) { return std::uint64_t{0x8000000000000000}; },
                    // Top bits the same, the rest apart: one long run of slots.
                    [](std::string_view key) { return HashText(key) >> 12; }));

}  // namespace
}  // namespace quorvane
