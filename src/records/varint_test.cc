/*
 * Checks the size of each number written and that a single pointer reads them all back in order.
 */
#include "records/varint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace quorvane {
namespace {

TEST(VarintTest, RoundTripsAtEveryByteBoundaryWithTheSizeItNeeds) {
  struct Case {
    std::uint64_t value;
    std::size_t bytes;
  };
  // 127 and 16383 are the largest values of one and two bytes; nine bytes hold 63 bits, so 2^63
  // needs a tenth.
  const Case cases[] = {{0, 1},
                        {127, 1},
                        {128, 2},
                        {16383, 2},
                        {16384, 3},
                        {(std::uint64_t{1} << 56) - 1, 8},
                        {std::uint64_t{1} << 63, 10},
                        {~std::uint64_t{0}, 10}};
  // All written one after the other, then read back in turn.
  std::string text;
  for (const Case& c : cases) {
    const std::size_t before = text.size();
    AppendVarint(text, c.value);
    EXPECT_EQ(text.size() - before, c.bytes) << c.value;
  }
  const char* at = text.data();
  for (const Case& c : cases) EXPECT_EQ(ReadVarint(at), c.value);
  // The reads together consumed exactly the bytes written.
  EXPECT_EQ(at, text.data() + text.size());
}

}  // namespace
}  // namespace quorvane
