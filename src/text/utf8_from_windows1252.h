#ifndef QUORVANE_TEXT_UTF8_FROM_WINDOWS1252_H_
#define QUORVANE_TEXT_UTF8_FROM_WINDOWS1252_H_

#include <string>
#include <string_view>

namespace quorvane {

// The UTF-8 form of Windows-1252 text, each byte as CodePointOf1252Byte
// gives it (an undefined byte as the C1 control of its value), so that
// Windows1252FromUtf8 gives every byte back.
std::string Utf8FromWindows1252(std::string_view windows1252);

}  // namespace quorvane

#endif  // QUORVANE_TEXT_UTF8_FROM_WINDOWS1252_H_
