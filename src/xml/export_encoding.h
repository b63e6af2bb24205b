#ifndef QUORVANE_XML_EXPORT_ENCODING_H_
#define QUORVANE_XML_EXPORT_ENCODING_H_

#include <cstddef>
#include <optional>
#include <string>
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

// How the export's bytes are to be read.
enum class ExportCharset { kUtf8, kUtf16LittleEndian, kUtf16BigEndian, kIso88591, kUsAscii, kWindows1252 };

struct ExportEncoding {
  ExportCharset charset = ExportCharset::kUtf8;
  std::size_t mark_size = 0;  // bytes of the byte-order mark, which the parser is not given
  std::string refusal;        // why the export cannot be read, or empty
};

// Decides the encoding from the file's first bytes, `head`, by its mark or
// the zero bytes of UTF-16 and by the encoding its XML declaration names
// (UTF-8, UTF-16, UTF-16LE, UTF-16BE, ISO-8859-1, US-ASCII or windows-1252,
// letter case ignored; aliases are not supported). Returns nothing while
// more bytes are needed to see the declaration's end, unless `whole` (head
// is all of the file). A declaration the parser would refuse is left to it.
std::optional<ExportEncoding> ChooseExportEncoding(std::string_view head, bool whole);

}  // namespace quorvane

#endif  // QUORVANE_XML_EXPORT_ENCODING_H_
