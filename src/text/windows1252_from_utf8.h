#ifndef QUORVANE_TEXT_WINDOWS1252_FROM_UTF8_H_
#define QUORVANE_TEXT_WINDOWS1252_FROM_UTF8_H_

#include <string>
#include <string_view>

namespace quorvane {

// The Windows-1252 form of UTF-8 text. Every character that the code page
// holds becomes its byte, and so do U+0081, U+008D, U+008F, U+0090 and
// U+009D, which stand for the five bytes the code page leaves undefined; any
// other character (the other C1 controls included), and any byte that is not
// part of a well-formed UTF-8 sequence, becomes one '?'.
std::string Windows1252FromUtf8(std::string_view utf8);

// Appends Windows1252FromUtf8(utf8) to `out`.
void AppendWindows1252FromUtf8(std::string& out, std::string_view utf8);

// The same for NUL-terminated text, which is found to be ASCII, and copied,
// in a single pass when it is.
inline void AppendWindows1252FromUtf8(std::string& out, const char* utf8) {
  const char* end = utf8;
  while (static_cast<unsigned char>(*end - 1) < 0x7F) ++end;  // bytes 0x01 to 0x7F
  out.append(utf8, end);
  if (*end != '\0') AppendWindows1252FromUtf8(out, std::string_view(end));
}

// The character a Windows-1252 byte stands for, as a Unicode code point. An
// undefined byte (0x81, 0x8D, 0x8F, 0x90, 0x9D) stands for the C1 control of
// its value.
char32_t CodePointOf1252Byte(unsigned char byte) noexcept;

}  // namespace quorvane

#endif  // QUORVANE_TEXT_WINDOWS1252_FROM_UTF8_H_
