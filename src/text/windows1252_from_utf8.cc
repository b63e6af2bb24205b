/*
 * Converts between Windows-1252 and Unicode through one table for bytes 0x80..0x9F, indexed in one
 * direction and searched in the other, so that both agree. UTF-8 is decoded a sequence at a time;
 * what is malformed or outside the code page becomes '?', and conversion carries on.
 */
#include "text/windows1252_from_utf8.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorvane {
namespace {

// The characters of bytes 0x80..0x9F. The five the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 control of the
// same value, both ways.
constexpr std::array<char32_t, 32> kHighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char kUnmappable = '?';

char ByteOfCodePoint(char32_t code_point) noexcept {
  // These code points equal their bytes. U+0080..U+009F go on to the search, where only the five
  // undefined ones match.
  if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
    return static_cast<char>(code_point);
  }
  for (std::size_t i = 0; i < kHighControlRange.size(); ++i) {
    const auto byte = static_cast<unsigned char>(0x80 + i);
    if (kHighControlRange[i] == code_point) return static_cast<char>(byte);
  }
  return kUnmappable;
}

bool IsContinuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

}  // namespace

char32_t CodePointOf1252Byte(unsigned char byte) noexcept {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControlRange[byte - 0x80];
  return byte;
}

std::string Windows1252FromUtf8(std::string_view utf8) {
  std::string out;
  AppendWindows1252FromUtf8(out, utf8);
  return out;
}

// Adds to what `out` already holds. `utf8` must not view `out` itself, whose buffer may move as it
// grows.
void AppendWindows1252FromUtf8(std::string& out, std::string_view utf8) {
  // ASCII, by far the commonest text, is copied as a block.
  std::size_t i = 0;
  while (i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80) ++i;
  out.append(utf8.data(), i);
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t code_point = 0;
    // The least value this length may encode; anything lower is an overlong form, such as E0 80 80
    // for U+0000.
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code_point = lead & 0x1F;
      minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code_point = lead & 0x0F;
      minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code_point = lead & 0x07;
      minimum = 0x10000;
    }
    // The length is checked first, so the loop never reads past the end.
    bool well_formed = length != 0 && i + length <= utf8.size();
    for (std::size_t k = 1; well_formed && k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      well_formed = IsContinuation(next);
      code_point = (code_point << 6) | (next & 0x3F);
    }
    well_formed = well_formed && code_point >= minimum && code_point <= 0x10FFFF &&
                  !(code_point >= 0xD800 && code_point <= 0xDFFF);
    if (well_formed) {
      out.push_back(ByteOfCodePoint(code_point));
      i += length;
    } else {
      out.push_back(kUnmappable);
      ++i;
    }
  }
}

}  // namespace quorvane
