#ifndef QUORVANE_BENCH_CRAFTED_IDENTIFIERS_H_
#define QUORVANE_BENCH_CRAFTED_IDENTIFIERS_H_

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::bench {

// The unseeded identifier hash of earlier versions: FNV-1a and a final mix.
// Its tables took the top bits, so identifiers whose hashes share them all
// fell in one run of slots, and each look-up walked past all the others.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;

inline std::uint64_t FnvStep(std::uint64_t hash, char c) {
  return (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
}

inline std::uint64_t FinishUnseeded(std::uint64_t hash) {
  hash ^= hash >> 32;
  hash *= 0x9E3779B97F4A7C15ULL;
  return hash ^ (hash >> 29);
}

// The first `count` six-character identifiers, in a fixed order, whose
// unseeded hashes have their top `shared_top_bits` bits zero (every one for
// 0). With ten bits, a thousandth of all candidates: a million take a few
// seconds to find. They start with a letter, so that none reads as a
// number, and are upper case, so that no two differ only in case.
inline std::vector<std::string> CraftedIdentifiers(std::size_t count, unsigned shared_top_bits) {
  static constexpr std::string_view kFirst = "ABCDFGHIJKLMNOPQRSTUVWXYZ";  // no E
  static constexpr std::string_view kOther = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::vector<std::string> ids;
  std::string id(6, ' ');
  for (std::uint64_t prefix = 0; ids.size() < count; ++prefix) {
    std::uint64_t rest = prefix;
    for (std::size_t i = 4; i >= 1; --i, rest /= kOther.size()) {
      id[i] = kOther[rest % kOther.size()];
    }
    if (rest >= kFirst.size()) throw std::runtime_error("too many crafted identifiers asked for");
    id[0] = kFirst[rest];
    std::uint64_t hash = kFnvOffset;
    for (std::size_t i = 0; i < 5; ++i) hash = FnvStep(hash, id[i]);
    for (const char last : kOther) {
      const std::uint64_t full = FinishUnseeded(FnvStep(hash, last));
      if (shared_top_bits != 0 && full >> (64 - shared_top_bits) != 0) continue;
      id[5] = last;
      ids.push_back(id);
      if (ids.size() == count) break;
    }
  }
  return ids;
}

}  // namespace quorvane::bench

#endif  // QUORVANE_BENCH_CRAFTED_IDENTIFIERS_H_
