#ifndef QUORVANE_RECORDS_TEXT_HASH_H_
#define QUORVANE_RECORDS_TEXT_HASH_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvane {

// A hash of `text` for open-addressing tables whose size is a power of two:
// FNV-1a, whose low bits are mixed by a final multiply so that masking them
// spreads short identifiers well.
inline std::size_t HashText(std::string_view text) noexcept {
  std::uint64_t hash = 14695981039346656037ULL;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ULL;
  hash ^= hash >> 32;
  hash *= 0x9E3779B97F4A7C15ULL;
  return static_cast<std::size_t>(hash ^ (hash >> 29));
}

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_TEXT_HASH_H_
