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

struct SameByte {
  constexpr unsigned char operator()(char c) const noexcept { return static_cast<unsigned char>(c); }
};
// SipHash's state under `key`: compression and finalization rounds.
struct SipState {
  std::uint64_t v0, v1, v2, v3;
  constexpr explicit SipState(const HashKey& key) noexcept
      : v0(key.k0 ^ 0x736f6d6570736575ULL),
        v1(key.k1 ^ 0x646f72616e646f6dULL),
        v2(key.k0 ^ 0x6c7967656e657261ULL),
        v3(key.k1 ^ 0x7465646279746573ULL) {}
  constexpr void Round() noexcept {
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
  }
  template <int kRounds>
  constexpr void Compress(std::uint64_t word) noexcept {
    v3 ^= word;
    for (int i = 0; i < kRounds; ++i) Round();
    v0 ^= word;
  }
  template <int kRounds>
  constexpr std::uint64_t Finish() noexcept {
    v2 ^= 0xFF;
    for (int i = 0; i < kRounds; ++i) Round();
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

// SipHash-c-d of `text` under `key`: a 64-bit hash whose bits are all well
// mixed, computed with 64-bit arithmetic alone, so the same on every
// platform. Without the key, no one can choose texts that collide.
// `transform` is applied to each byte first (letter case folded, say), so
// that equal texts after it hash alike without a copy being made.
template <int kCompressionRounds, int kFinalRounds, typename Transform = SameByte>
constexpr std::uint64_t SipHash(std::string_view text, const HashKey& key,
                                Transform transform = {}) noexcept {
  SipState state(key);
  // Words are read little-endian, byte by byte, whatever the platform's order.
  const std::size_t whole = text.size() / 8 * 8;
  for (std::size_t at = 0; at < whole; at += 8) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      word |= std::uint64_t{transform(text[at + i])} << (8 * i);
    }
    state.Compress<kCompressionRounds>(word);
  }
  std::uint64_t last = std::uint64_t{text.size() & 0xFF} << 56;
  for (std::size_t i = whole; i < text.size(); ++i) {
    last |= std::uint64_t{transform(text[i])} << (8 * (i - whole));
  }
  state.Compress<kCompressionRounds>(last);
  return state.Finish<kFinalRounds>();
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

// HashText of the eight bytes of `word`, little-endian, without the loop
// over them: the identifier table hashes a whole key at once.
inline std::uint64_t HashWord(std::uint64_t word) noexcept {
  SipState state(ProcessHashKey());
  state.Compress<1>(word);
  state.Compress<1>(std::uint64_t{8} << 56);
  return state.Finish<3>();
}

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_TEXT_HASH_H_
