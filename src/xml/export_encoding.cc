/*
 * Turns an export's opening bytes into a mark and a UTF-16 flag, then judges encoding names
 * against such a mark. The functions share no state; the mark is the only link between the two
 * steps.
 */
#include "xml/export_encoding.h"

#include <cstddef>

namespace quorvane {

ExportStart ReadExportStart(std::string_view first_bytes) noexcept {
  // Past the end this gives 0x100, which equals no byte, so short or empty input matches no mark.
  const auto byte = [&](std::size_t i) {
    return i < first_bytes.size() ? static_cast<unsigned char>(first_bytes[i]) : 0x100u;
  };
  ExportStart start;
  if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF) {
    start.mark = ByteOrderMark::kUtf8;
  } else if (byte(0) == 0xFE && byte(1) == 0xFF) {
    start.mark = ByteOrderMark::kUtf16BigEndian;
  } else if (byte(0) == 0xFF && byte(1) == 0xFE) {
    start.mark = ByteOrderMark::kUtf16LittleEndian;
  }
  // A document can only begin with ASCII characters, so without a mark a
  // zero byte among the first two is half of a UTF-16 code unit.
  start.utf16 = start.mark == ByteOrderMark::kUtf16BigEndian ||
                start.mark == ByteOrderMark::kUtf16LittleEndian ||
                (first_bytes.size() >= 2 && (byte(0) == 0 || byte(1) == 0));
  // For example, 3C 00 gives `utf16` true while `mark` stays kNone, so MarkAllowsEncoding then
  // accepts any name.
  return start;
}

bool MarkAllowsEncoding(ByteOrderMark mark, std::string_view name) noexcept {
  switch (mark) {
    case ByteOrderMark::kNone:
      return true;
    case ByteOrderMark::kUtf8:
      return IsEncodingName(name, "UTF-8");
    case ByteOrderMark::kUtf16BigEndian:
      // The plain name fits either byte order; a name with a suffix must agree with the mark.
      return IsEncodingName(name, "UTF-16") || IsEncodingName(name, "UTF-16BE");
    case ByteOrderMark::kUtf16LittleEndian:
      return IsEncodingName(name, "UTF-16") || IsEncodingName(name, "UTF-16LE");
  }
  return false;
}

bool IsEncodingName(std::string_view name, std::string_view expected) noexcept {
  if (name.size() != expected.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Folds only A to Z, whatever the locale; other bytes must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(name[i]) != lower(expected[i])) return false;
  }
  return true;
}

}  // namespace quorvane
