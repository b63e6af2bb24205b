/*
 * Works out from the first bytes of an export which charset to read it in, how many bytes of mark
 * precede the text and whether to refuse it. ChooseExportEncoding takes a first answer from the
 * byte-order mark or zero bytes, uses it to read the head as ASCII, parses the XML declaration
 * there and checks the name it declares against that answer. While the head is too short to decide
 * it returns nothing, and the caller has to ask again with more bytes or with `whole` set.
 */
#include "xml/export_encoding.h"

#include <cstddef>
#include <initializer_list>

namespace quorvane {

ExportStart ReadExportStart(std::string_view first_bytes) noexcept {
  // Past the end this gives 0x100, which equals no byte, so the comparisons below fail on short or
  // empty input without length checks of their own.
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
  return start;
}

bool MarkAllowsEncoding(ByteOrderMark mark, std::string_view name) noexcept {
  switch (mark) {
    case ByteOrderMark::kNone:
      return true;
    case ByteOrderMark::kUtf8:
      return IsEncodingName(name, "UTF-8");
    // Plain UTF-16 leaves the byte order to the mark; a name that states the opposite order
    // contradicts it and is not allowed.
    case ByteOrderMark::kUtf16BigEndian:
      return IsEncodingName(name, "UTF-16") || IsEncodingName(name, "UTF-16BE");
    case ByteOrderMark::kUtf16LittleEndian:
      return IsEncodingName(name, "UTF-16") || IsEncodingName(name, "UTF-16LE");
  }
  return false;
}

bool IsEncodingName(std::string_view name, std::string_view expected) noexcept {
  if (name.size() != expected.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Folds only A to Z, so the result does not depend on the locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(name[i]) != lower(expected[i])) return false;
  }
  return true;
}

namespace {

// Bytes of a head beyond which a declaration is not looked for: one that
// long is refused by the parser whatever it names.
constexpr std::size_t kLongestDeclaration = 64 * 1024;

bool IsDeclarationSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The ASCII characters the head begins with, read as UTF-16 when it is:
// enough for an XML declaration, which holds nothing else.
std::string AsciiStart(std::string_view head, const ExportEncoding& encoding) {
  // `mark_size` is nonzero only when that mark was found in this same head, so it never exceeds
  // the head's length.
  const std::string_view text = head.substr(encoding.mark_size);
  std::string ascii;
  const bool utf16 = encoding.charset == ExportCharset::kUtf16LittleEndian ||
                     encoding.charset == ExportCharset::kUtf16BigEndian;
  if (!utf16) {
    for (const char c : text) {
      if (static_cast<unsigned char>(c) >= 0x80) break;
      ascii += c;
    }
    return ascii;
  }
  const bool little = encoding.charset == ExportCharset::kUtf16LittleEndian;
  // A last odd byte is half a code unit and is left out. Little-endian 3C 00 gives low 3C and high
  // 00, which is `<`.
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    const auto low = static_cast<unsigned char>(text[little ? i : i + 1]);
    const auto high = static_cast<unsigned char>(text[little ? i + 1 : i]);
    if (high != 0 || low >= 0x80) break;
    ascii += static_cast<char>(low);
  }
  return ascii;
}

// Reads an XML declaration, "<?xml" through "?>", strictly.
class DeclarationReader {
 public:
  explicit DeclarationReader(std::string_view text) : text_(text) {}

  // The encoding it names, empty when it names none; nothing when it is not
  // a well-formed declaration (the parser then says what is wrong).
  std::optional<std::string> Encoding() {
    // The order is fixed: version, which must be there, then encoding, then standalone.
    if (!Skip("<?xml") || !Pseudo("version", IsVersionCharacter, false)) return std::nullopt;
    std::string encoding;
    if (const std::optional<std::string> value = Pseudo("encoding", IsEncodingCharacter, true)) {
      encoding = *value;
      if (encoding.empty() || !IsAsciiLetter(encoding[0])) return std::nullopt;
    } else if (failed_) {
      // Pseudo returns nothing both for an absent item and for a malformed one; `failed_` tells
      // them apart, and only the malformed one ends the reading.
      return std::nullopt;
    }
    if (const std::optional<std::string> value = Pseudo("standalone", IsAsciiLetter, true)) {
      if (*value != "yes" && *value != "no") return std::nullopt;
    } else if (failed_) {
      return std::nullopt;
    }
    while (at_ < text_.size() && IsDeclarationSpace(text_[at_])) ++at_;
    if (!Skip("?>")) return std::nullopt;
    return encoding;
  }

 private:
  static bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool IsEncodingCharacter(char c) {
    return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
  }
  static bool IsVersionCharacter(char c) { return IsEncodingCharacter(c) || c == ':'; }

  bool Skip(std::string_view expected) {
    // substr shortens itself at the end of the text, so a remainder shorter than `expected`
    // compares unequal.
    if (text_.substr(at_, expected.size()) != expected) return false;
    at_ += expected.size();
    return true;
  }

  // ` name = "value"`: its value, or nothing if it is not there (`failed_`
  // when it is there but malformed, or missing and not `optional`).
  std::optional<std::string> Pseudo(std::string_view name, bool (*allowed)(char), bool optional) {
    const std::size_t start = at_;
    std::size_t spaces = 0;
    while (at_ < text_.size() && IsDeclarationSpace(text_[at_])) ++at_, ++spaces;
    if (spaces == 0 || !Skip(name)) {
      // Going back gives the spaces to the next item. In ` standalone="yes"` the search for
      // encoding has already passed the space that standalone needs in front of it.
      at_ = start;
      failed_ = !optional;
      return std::nullopt;
    }
    while (at_ < text_.size() && IsDeclarationSpace(text_[at_])) ++at_;
    if (!Skip("=")) return Fail();
    while (at_ < text_.size() && IsDeclarationSpace(text_[at_])) ++at_;
    if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\'')) return Fail();
    const char quote = text_[at_++];
    const std::size_t value_start = at_;
    while (at_ < text_.size() && allowed(text_[at_])) ++at_;
    // An empty value, a character that is not allowed and a different closing quote all fail here.
    if (at_ == value_start || !Skip(std::string_view(&quote, 1))) return Fail();
    // `at_` is already past the closing quote, hence the 1 taken off: a value from 30 to 34 leaves
    // `at_` at 36, and 36 - 1 - 30 gives its 5 characters.
    return std::string(text_.substr(value_start, at_ - 1 - value_start));
  }

  std::optional<std::string> Fail() {
    failed_ = true;
    return std::nullopt;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  // To be read right after Pseudo returns nothing, since a missing optional item sets it back to
  // false.
  bool failed_ = false;
};

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  for (const std::string_view known : names) {
    if (IsEncodingName(name, known)) return true;
  }
  return false;
}

}  // namespace

std::optional<ExportEncoding> ChooseExportEncoding(std::string_view head, bool whole) {
  if (!whole && head.size() < 4) return std::nullopt;
  const ExportStart start = ReadExportStart(head);
  ExportEncoding encoding;
  switch (start.mark) {
    case ByteOrderMark::kUtf8:
      encoding.mark_size = 3;
      break;
    case ByteOrderMark::kUtf16BigEndian:
      encoding = {ExportCharset::kUtf16BigEndian, 2, {}};
      break;
    case ByteOrderMark::kUtf16LittleEndian:
      encoding = {ExportCharset::kUtf16LittleEndian, 2, {}};
      break;
    case ByteOrderMark::kNone:
      if (start.utf16) {
        // Without a mark, `utf16` implies at least two bytes, so `head[0]` exists. 00 3C is
        // big-endian, 3C 00 little-endian.
        encoding.charset =
            head[0] == 0 ? ExportCharset::kUtf16BigEndian : ExportCharset::kUtf16LittleEndian;
      }
      break;
  }
  const std::string ascii = AsciiStart(head, encoding);
  // Waits only while what was read could still become a declaration: `<?xm` asks for more bytes,
  // while `<Exp` already differs at its second character and goes on.
  if (ascii.size() < 6 && !whole && head.size() < kLongestDeclaration &&
      std::string_view("<?xml ").substr(0, ascii.size()) == ascii) {
    return std::nullopt;
  }
  // The space is required because `<?xml-stylesheet` begins with the same five characters and is
  // no declaration.
  if (ascii.rfind("<?xml", 0) != 0 || ascii.size() < 6 || !IsDeclarationSpace(ascii[5])) {
    return encoding;
  }
  const std::size_t end = ascii.find("?>");
  if (end == std::string::npos) {
    // A character outside ASCII ends `ascii`, so a `?>` behind one is not found either. Past the
    // length limit, or at the end of the file, the answer taken from the first bytes stands.
    if (!whole && head.size() < kLongestDeclaration) return std::nullopt;
    return encoding;
  }
  const std::optional<std::string> declared =
      DeclarationReader(std::string_view(ascii).substr(0, end + 2)).Encoding();
  // A malformed declaration is not refused here; like one that names no encoding, it leaves the
  // charset as the first bytes showed it.
  if (!declared || declared->empty()) return encoding;
  const std::string& name = *declared;
  const bool utf16 = encoding.charset != ExportCharset::kUtf8;
  // The mark is checked first, so a UTF-8 mark with a declared ISO-8859-1 is reported as a
  // contradiction although that encoding is supported.
  if (!MarkAllowsEncoding(start.mark, name)) {
    const char* mark = start.mark == ByteOrderMark::kUtf8 ? "UTF-8" : "UTF-16";
    encoding.refusal = std::string("begins with a ") + mark +
                       " byte-order mark but declares the encoding '" + name +
                       "'; remove the mark or correct the declaration";
  } else if (!IsOneOf(name, {"UTF-8", "UTF-16", "UTF-16LE", "UTF-16BE", "ISO-8859-1", "US-ASCII",
                             "windows-1252"})) {
    encoding.refusal = "declares the encoding '" + name + "', which is not supported";
  } else if (utf16 != IsOneOf(name, {"UTF-16", "UTF-16LE", "UTF-16BE"})) {
    // Reached only without a mark, as when a file of single bytes declares UTF-16: its declaration
    // could not have been read as ASCII if the name were true.
    encoding.refusal =
        "is not well-formed (line 1, column 1: encoding specified in XML declaration is "
        "incorrect)";
  } else if (IsEncodingName(name, "ISO-8859-1")) {
    // Only the single-byte names change the charset. A UTF-8 or UTF-16 name that gets this far
    // keeps the charset, and with it the byte order, found in the bytes.
    encoding.charset = ExportCharset::kIso88591;
  } else if (IsEncodingName(name, "US-ASCII")) {
    encoding.charset = ExportCharset::kUsAscii;
  } else if (IsEncodingName(name, "windows-1252")) {
    encoding.charset = ExportCharset::kWindows1252;
  }
  return encoding;
}

}  // namespace quorvane
