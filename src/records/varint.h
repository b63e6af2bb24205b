#ifndef QUORVANE_RECORDS_VARINT_H_
#define QUORVANE_RECORDS_VARINT_H_

#include <cstdint>
#include <string>

namespace quorvane {

// A number in as few bytes as it needs: seven bits a byte, low bits first,
// the top bit set on every byte but the last. Sizes of short texts take one.
void AppendVarint(std::string& out, std::uint64_t value);

// Reads the number that starts at `at` and moves `at` past it. Requires a
// whole number written by AppendVarint there.
std::uint64_t ReadVarint(const char*& at) noexcept;

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_VARINT_H_
