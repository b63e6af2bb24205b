#ifndef QUORVANE_TEXT_WINDOWS1252_H_
#define QUORVANE_TEXT_WINDOWS1252_H_

#include <string>
#include <string_view>

namespace quorvane {

// Upper-case form of one Windows-1252 byte: ASCII letters and the accented
// letters of the code page; every other byte is returned unchanged.
char UpperCase1252(char c) noexcept;

// The text with UpperCase1252 applied to every byte: the form in which
// identifiers and attribute names are compared without regard to letter case.
std::string UpperCase1252(std::string_view text);

}  // namespace quorvane

#endif  // QUORVANE_TEXT_WINDOWS1252_H_
