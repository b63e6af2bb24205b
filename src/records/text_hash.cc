#include "records/text_hash.h"

#include <chrono>
#include <cstdint>
#include <random>
#include <type_traits>

namespace quorvane {

// The hash must be the same 64-bit function on every platform, and the
// reference vectors of its authors hold for it (key 00..0F; messages
// empty and 00..0E).
static_assert(std::is_same_v<decltype(HashText(std::string_view())), std::uint64_t>);
constexpr HashKey kReferenceKey{0x0706050403020100ULL, 0x0F0E0D0C0B0A0908ULL};
static_assert(SipHash<2, 4>("", kReferenceKey) == 0x726FDB47DD0E0E31ULL);
static_assert(SipHash<2, 4>(std::string_view("\x00\x01\x02\x03\x04\x05\x06\x07"
                                             "\x08\x09\x0A\x0B\x0C\x0D\x0E", 15),
                            kReferenceKey) == 0xA129CA6149BE45E5ULL);

namespace {

// SplitMix64's step: spreads every bit of `x` over the whole word.
std::uint64_t Mix(std::uint64_t x) noexcept {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

}  // namespace

HashKey NewProcessHashKey() noexcept {
  // The system's random source where it works; the time and an address,
  // which differ from run to run, where it does not.
  std::uint64_t random[4] = {};
  try {
    std::random_device device;
    for (std::uint64_t& word : random) word = (std::uint64_t{device()} << 32) ^ device();
  } catch (...) {
  }
  const auto now = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&random));
  return HashKey{Mix(random[0] ^ Mix(random[1] ^ now)), Mix(random[2] ^ Mix(random[3] ^ address))};
}

}  // namespace quorvane
