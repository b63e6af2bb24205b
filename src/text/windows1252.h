#ifndef QUORVANE_TEXT_WINDOWS1252_H_
#define QUORVANE_TEXT_WINDOWS1252_H_

#include <string>
#include <string_view>

namespace quorvane {

// Upper-case form of one Windows-1252 byte: ASCII letters and the accented
// letters of the code page; every other byte is returned unchanged.
// Inline: identifier tables fold every byte they hash or compare.
constexpr char UpperCase1252(char c) noexcept {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 0x20);
  if (b < 0x80) return c;
  // à..þ map to À..Þ, except ÷ (0xF7), which has no case.
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<char>(b - 0x20);
  switch (b) {
    case 0x9A: return static_cast<char>(0x8A);  // š -> Š
    case 0x9C: return static_cast<char>(0x8C);  // œ -> Œ
    case 0x9E: return static_cast<char>(0x8E);  // ž -> Ž
    case 0xFF: return static_cast<char>(0x9F);  // ÿ -> Ÿ
    default: return c;
  }
}

// The text with UpperCase1252 applied to every byte: the form in which
// identifiers and attribute names are compared without regard to letter case.
std::string UpperCase1252(std::string_view text);

}  // namespace quorvane

#endif  // QUORVANE_TEXT_WINDOWS1252_H_
