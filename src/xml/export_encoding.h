#ifndef QUORVANE_XML_EXPORT_ENCODING_H_
#define QUORVANE_XML_EXPORT_ENCODING_H_

#include <string_view>

namespace quorvane {

// The byte-order mark an export begins with, if any.
enum class ByteOrderMark { kNone, kUtf8, kUtf16BigEndian, kUtf16LittleEndian };

// What the first bytes of an export say about its encoding, decided as the
// parser decides it before reading any declaration.
struct ExportStart {
  ByteOrderMark mark = ByteOrderMark::kNone;
  bool utf16 = false;  // by its mark, or by a zero byte among its first two
};

// `first_bytes` are the file's first three bytes, or all of a shorter file.
ExportStart ReadExportStart(std::string_view first_bytes) noexcept;

// Whether a document beginning with `mark` may declare the encoding `name`
// (letter case ignored): a mark names its encoding, so any other is a
// contradiction.
bool MarkAllowsEncoding(ByteOrderMark mark, std::string_view name) noexcept;

// Whether `name` equals `expected`, ASCII letter case ignored.
bool IsEncodingName(std::string_view name, std::string_view expected) noexcept;

}  // namespace quorvane

#endif  // QUORVANE_XML_EXPORT_ENCODING_H_
