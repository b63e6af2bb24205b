#include "records/text_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvane {
namespace {

TEST(TextHashTest, KeyIsChosenAtRandomOnceForTheProcess) {
  EXPECT_EQ(&ProcessHashKey(), &ProcessHashKey());
  const HashKey a = NewProcessHashKey();
  const HashKey b = NewProcessHashKey();
  EXPECT_TRUE(a.k0 != b.k0 && a.k1 != b.k1);
  EXPECT_EQ(HashText("CP0001"), HashText(std::string("CP0001")));
  EXPECT_NE((SipHash<1, 3>("CP0001", a)), (SipHash<1, 3>("CP0001", b)));
}

TEST(TextHashTest, HashWordIsHashTextOfTheWordsBytes) {
  for (const std::uint64_t word : {std::uint64_t{0}, std::uint64_t{0x0000203141504332},
                                   ~std::uint64_t{0}}) {
    std::string bytes;
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>((word >> (8 * i)) & 0xFF);
    EXPECT_EQ(HashWord(word), HashText(bytes)) << word;
  }
}

// How many of `count` identifiers that differ in one place land in each of
// the 2^bits values of the hash's bits from `shift`, as the table's size_t
// sees them; the fewest and the most.
std::pair<int, int> SpreadOfBits(int count, unsigned shift, unsigned bits) {
  std::vector<int> per_value(std::size_t{1} << bits);
  for (int i = 0; i < count; ++i) {
    const auto hash = static_cast<std::size_t>(HashText("CP" + std::to_string(1000000 + i)));
    ++per_value[(hash >> shift) & (per_value.size() - 1)];
  }
  const auto [fewest, most] = std::minmax_element(per_value.begin(), per_value.end());
  return {*fewest, *most};
}

// The hash is taken as it is (it says it mixes every bit): the table places
// an item by the top bits of the size_t and tells items in a group apart by
// its low byte, so both must spread similar identifiers evenly.
TEST(TextHashTest, BitsTheTableUsesSpreadSimilarIdentifiers) {
  constexpr unsigned kTopBits = 6;
  const auto [fewest_top, most_top] =
      SpreadOfBits(64 * 256, sizeof(std::size_t) * CHAR_BIT - kTopBits, kTopBits);
  // 256 expected in each; a fair hash stays within about six deviations.
  EXPECT_GT(fewest_top, 160);
  EXPECT_LT(most_top, 352);

  const auto [fewest_low, most_low] = SpreadOfBits(256 * 256, 0, 8);
  EXPECT_GT(fewest_low, 160);
  EXPECT_LT(most_low, 352);
}

}  // namespace
}  // namespace quorvane
