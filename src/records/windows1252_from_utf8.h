#ifndef QUORVANE_RECORDS_WINDOWS1252_FROM_UTF8_H_
#define QUORVANE_RECORDS_WINDOWS1252_FROM_UTF8_H_

#include <string>
#include <string_view>

namespace quorvane {

// The Windows-1252 form of UTF-8 text. Every character that the code page
// holds becomes its byte; any other character (U+0081, U+008D, U+008F, U+0090
// and U+009D included: the code page leaves those bytes undefined), and any
// byte that is not part of a well-formed UTF-8 sequence, becomes one '?'.
std::string Windows1252FromUtf8(std::string_view utf8);

// Appends Windows1252FromUtf8(utf8) to `out`.
void AppendWindows1252FromUtf8(std::string& out, std::string_view utf8);

// False for the five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D), which no document in that encoding may contain.
bool IsDefined1252Byte(unsigned char byte) noexcept;

// The character a Windows-1252 byte stands for, as a Unicode code point, for
// showing text. An undefined byte is shown as the C1 control of its value.
char32_t CodePointOf1252Byte(unsigned char byte) noexcept;

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_WINDOWS1252_FROM_UTF8_H_
