/*
 * Converts windows-1252 to UTF-8 for the parser through a table built once during static
 * initialisation, which gives each byte's UTF-8 form and its length. The converter copies from
 * that table, and the handler that wraps it is created on the first request and shared by later
 * ones.
 */
#include "xml/windows1252_encoding_handler.h"

#include <array>
#include <new>

#include "text/windows1252_from_utf8.h"

namespace quorvane {
namespace {

// UTF-8 of each byte's character: at most three bytes, then the length.
using Utf8Table = std::array<std::array<unsigned char, 4>, 256>;

Utf8Table MakeUtf8Table() {
  Utf8Table table{};
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t c = CodePointOf1252Byte(static_cast<unsigned char>(byte));
    std::array<unsigned char, 4>& out = table[static_cast<std::size_t>(byte)];
    if (c < 0x80) {
      out = {static_cast<unsigned char>(c), 0, 0, 1};
    } else if (c < 0x800) {
      // Two bytes carry 5 and 6 bits: 0xE9 is U+00E9 and becomes C3 A9. The three-byte case below
      // carries 4, 6 and 6: 0x80 is U+20AC and becomes E2 82 AC.
      out = {static_cast<unsigned char>(0xC0 | (c >> 6)), static_cast<unsigned char>(0x80 | (c & 0x3F)),
             0, 2};
    } else {
      out = {static_cast<unsigned char>(0xE0 | (c >> 12)),
             static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)),
             static_cast<unsigned char>(0x80 | (c & 0x3F)), 3};
    }
  }
  return table;
}

const Utf8Table kUtf8 = MakeUtf8Table();

// The parser's input converter: as much of `in` as fits in `out`.
int Windows1252ToUtf8(unsigned char* out, int* outlen, const unsigned char* in, int* inlen) {
  int written = 0;
  int read = 0;
  for (; read < *inlen; ++read) {
    const std::array<unsigned char, 4>& utf8 = kUtf8[in[read]];
    const int size = utf8[3];
    // Stops before a character that would not fit whole, so the output never ends inside a
    // sequence. With room for 4 bytes and input 80 80, it writes 3 and reports 1 byte read,
    // leaving the second for a later call.
    if (written + size > *outlen) break;
    for (int i = 0; i < size; ++i) out[written + i] = utf8[static_cast<std::size_t>(i)];
    written += size;
  }
  *outlen = written;
  *inlen = read;
  return written;
}

}  // namespace

xmlCharEncodingHandlerPtr Windows1252EncodingHandler() {
  // A throw leaves the static uninitialised, so a later call tries again.
  static const xmlCharEncodingHandlerPtr handler = [] {
    const xmlCharEncodingHandlerPtr created =
        xmlNewCharEncodingHandler("quorvane-windows-1252", Windows1252ToUtf8, nullptr);
    if (created == nullptr) throw std::bad_alloc();
    return created;
  }();
  return handler;
}

}  // namespace quorvane
