/*
 * The writer takes seven bits at a time off the low end; the reader puts them back until a top bit
 * is clear.
 */
#include "records/varint.h"

namespace quorvane {

void AppendVarint(std::string& out, std::uint64_t value) {
  do {
    const auto low = static_cast<unsigned char>(value & 0x7F);
    value >>= 7;
    // `value` is already shifted here, so 128 gives 0x80, 0x01.
    out.push_back(static_cast<char>(value != 0 ? low | 0x80 : low));
  } while (value != 0);
}

std::uint64_t ReadVarint(const char*& at) noexcept {
  std::uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    value |= std::uint64_t{byte & 0x7Fu} << shift;
    if ((byte & 0x80) == 0) return value;
  }
}

}  // namespace quorvane
