#include "records/text_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Tables take the top bits of the hash, so those must spread identifiers
// that differ in one character as evenly as any other bits do.
TEST(TextHashTest, TopBitsSpreadSimilarIdentifiers) {
  constexpr unsigned kBits = 6;
  std::vector<int> per_slot(1 << kBits);
  const int count = 64 * 256;
  for (int i = 0; i < count; ++i) {
    ++per_slot[HomeSlot(HashText("CP" + std::to_string(1000000 + i)), SlotShift(1 << kBits))];
  }
  const auto [fewest, most] = std::minmax_element(per_slot.begin(), per_slot.end());
  // 256 expected in each; a fair hash stays within about six deviations.
  EXPECT_GT(*fewest, 160);
  EXPECT_LT(*most, 352);
}

}  // namespace
}  // namespace quorvane
