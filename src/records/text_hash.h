#ifndef QUORVANE_RECORDS_TEXT_HASH_H_
#define QUORVANE_RECORDS_TEXT_HASH_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvane {

// The 128-bit key of a keyed text hash.
struct HashKey {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

// SipHash-c-d of `text` under `key`: a 64-bit hash whose bits are all well
// mixed, computed with 64-bit arithmetic alone, so the same on every
// platform. Without the key, no one can choose texts that collide.
// `transform` is applied to each byte first (letter case folded, say), so
// that equal texts after it hash alike without a copy being made.
struct SameByte {
  constexpr unsigned char operator()(char c) const noexcept { return static_cast<unsigned char>(c); }
};
template <int kCompressionRounds, int kFinalRounds, typename Transform = SameByte>
constexpr std::uint64_t SipHash(std::string_view text, const HashKey& key,
                                Transform transform = {}) noexcept {
  std::uint64_t v0 = key.k0 ^ 0x736f6d6570736575ULL;
  std::uint64_t v1 = key.k1 ^ 0x646f72616e646f6dULL;
  std::uint64_t v2 = key.k0 ^ 0x6c7967656e657261ULL;
  std::uint64_t v3 = key.k1 ^ 0x7465646279746573ULL;
  const auto round = [&] {
    v0 += v1;
    v1 = std::rotl(v1, 13) ^ v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16) ^ v2;
    v0 += v3;
    v3 = std::rotl(v3, 21) ^ v0;
    v2 += v1;
    v1 = std::rotl(v1, 17) ^ v2;
    v2 = std::rotl(v2, 32);
  };
  const auto compress = [&](std::uint64_t word) {
    v3 ^= word;
    for (int i = 0; i < kCompressionRounds; ++i) round();
    v0 ^= word;
  };
  // Words are read little-endian, byte by byte, whatever the platform's order.
  const std::size_t whole = text.size() / 8 * 8;
  for (std::size_t at = 0; at < whole; at += 8) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      word |= std::uint64_t{transform(text[at + i])} << (8 * i);
    }
    compress(word);
  }
  std::uint64_t last = std::uint64_t{text.size() & 0xFF} << 56;
  for (std::size_t i = whole; i < text.size(); ++i) {
    last |= std::uint64_t{transform(text[i])} << (8 * (i - whole));
  }
  compress(last);
  v2 ^= 0xFF;
  for (int i = 0; i < kFinalRounds; ++i) round();
  return v0 ^ v1 ^ v2 ^ v3;
}

// A key chosen at random when first asked for, then the same for the rest
// of the process.
HashKey NewProcessHashKey() noexcept;
inline const HashKey& ProcessHashKey() noexcept {
  static const HashKey key = NewProcessHashKey();
  return key;
}

// The hash of `text` for the identifier tables: SipHash-1-3 under the
// process's key, so that crafted identifiers cannot crowd one part of a
// table.
template <typename Transform = SameByte>
inline std::uint64_t HashText(std::string_view text, Transform transform = {}) noexcept {
  return SipHash<1, 3>(text, ProcessHashKey(), transform);
}

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_TEXT_HASH_H_
