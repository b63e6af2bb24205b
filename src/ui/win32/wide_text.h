#ifndef QUORVANE_UI_WIN32_WIDE_TEXT_H_
#define QUORVANE_UI_WIN32_WIDE_TEXT_H_

#include <string>
#include <string_view>

namespace quorvane {

// The window's text is UTF-16, the model's UTF-8: the one place that turns
// one into the other. Invalid input turns into U+FFFD replacement characters.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace quorvane

#endif  // QUORVANE_UI_WIN32_WIDE_TEXT_H_
