#include "text/escaped_controls.h"

namespace quorvane {
namespace {

void AppendHexEscape(std::string& out, unsigned char byte) {
  constexpr char kHex[] = "0123456789abcdef";
  ((out += "\\x") += kHex[byte >> 4]) += kHex[byte & 0xF];
}

// A control byte is never part of a longer character in UTF-8, and a C1
// control is the one two-byte form that begins with C2 and ends in 80-9F,
// so either test serves a name's own bytes too.
std::string Escape(std::string_view text, bool c0_too) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      AppendHexEscape(shown, byte);
      AppendHexEscape(shown, next);
      ++i;
    } else if (!c0_too || (byte >= 0x20 && byte != 0x7F)) {
      shown += static_cast<char>(byte);
    } else if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '\r') {
      shown += "\\r";
    } else if (byte == '\t') {
      shown += "\\t";
    } else {
      AppendHexEscape(shown, byte);
    }
  }
  return shown;
}

}  // namespace

std::string EscapeControls(std::string_view text) { return Escape(text, true); }

std::string EscapeC1Controls(std::string_view utf8) { return Escape(utf8, false); }

}  // namespace quorvane
