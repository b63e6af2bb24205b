/*
 * Turns every byte into its code point and writes that as one, two or three UTF-8 bytes, so no
 * input is refused.
 */
#include "text/utf8_from_windows1252.h"

#include "text/windows1252_from_utf8.h"

namespace quorvane {

std::string Utf8FromWindows1252(std::string_view windows1252) {
  std::string utf8;
  utf8.reserve(windows1252.size());
  for (const char byte : windows1252) {
    const char32_t code = CodePointOf1252Byte(static_cast<unsigned char>(byte));
    if (code < 0x80) {
      utf8 += static_cast<char>(code);
    } else if (code < 0x800) {
      utf8 += static_cast<char>(0xC0 | (code >> 6));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    } else {  // the code page reaches no further than U+2122
      // Byte 0x80 is U+20AC, which comes out as E2 82 AC.
      utf8 += static_cast<char>(0xE0 | (code >> 12));
      utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return utf8;
}

}  // namespace quorvane
