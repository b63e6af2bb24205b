#include "xml/control_point_reader.h"

// The amplification limits of the parser are declared only for builds with
// DTD support, which the library we link against has.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "errors/generation_error.h"
#include "io/native_file.h"
#include "text/windows1252_from_utf8.h"
#include "xml/attribute_selection.h"
#include "xml/export_encoding.h"
#include "xml/parser_memory_budget.h"

namespace quorvane {
namespace {

static_assert(std::is_same_v<XML_Char, char>, "the parser must report UTF-8 text");

constexpr char kControlPointName[] = "ControlPoint";

// Bytes handed to the parser at a time, unless a pending token needs more.
constexpr std::size_t kChunkSize = 64 * 1024;

// Entity expansion is cut off once its output exceeds both this size and
// this multiple of the input read so far.
constexpr unsigned long long kAmplificationThreshold = 8ULL * 1024 * 1024;
constexpr float kMaximumAmplification = 100.0f;

// Elements open at once beyond which an export is refused. Real exports
// nest a handful deep; the parser keeps every open element, so without a
// limit a file of nothing but start tags takes twenty times its size.
constexpr unsigned kMaximumNesting = 10000;

struct ParserFree {
  void operator()(XML_Parser parser) const noexcept { XML_ParserFree(parser); }
};
using ParserPtr = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree>;

struct ReadState {
  XML_Parser parser = nullptr;
  ParserMemoryBudget* memory = nullptr;
  AttributeSelection* selection = nullptr;
  ControlPointSink* sink = nullptr;
  ExportStart start;                 // what the file's first bytes say
  unsigned depth = 0;                // elements open
  std::string refusal;               // why a handler stopped the parse, if one did
  std::exception_ptr handler_error;  // thrown in a handler; rethrown after the parse
};

// Stops the parse with `refusal` as the document's failure.
void Refuse(ReadState& state, std::string refusal) noexcept {
  try {
    state.refusal = std::move(refusal);
  } catch (...) {
    state.handler_error = std::current_exception();
  }
}

// Stops the parse at the element that opens one level too many.
void RefuseNesting(ReadState& state) noexcept {
  try {
    Refuse(state, "is nested too deeply (line " +
                      std::to_string(XML_GetCurrentLineNumber(state.parser)) + ", column " +
                      std::to_string(XML_GetCurrentColumnNumber(state.parser) + 1) +
                      "): elements are nested more than " + std::to_string(kMaximumNesting) +
                      " levels deep, the nesting depth limit");
  } catch (...) {
    state.handler_error = std::current_exception();
  }
  XML_StopParser(state.parser, XML_FALSE);
}

void XMLCALL OnStartElement(void* user_data, const XML_Char* name, const XML_Char** atts) {
  auto* state = static_cast<ReadState*>(user_data);
  if (++state->depth > kMaximumNesting) return RefuseNesting(*state);
  if (std::strcmp(name, kControlPointName) != 0) return;
  try {
    state->sink->OnControlPoint(state->selection->Select(atts));
  } catch (...) {
    // Exceptions must not cross the parser's C frames.
    state->handler_error = std::current_exception();
    XML_StopParser(state->parser, XML_FALSE);
  }
}

void XMLCALL OnEndElement(void* user_data, const XML_Char* /*name*/) {
  --static_cast<ReadState*>(user_data)->depth;
}

// Called for every declared encoding the parser does not know itself
// (it knows UTF-8, UTF-16, ISO-8859-1 and US-ASCII).
int XMLCALL OnUnknownEncoding(void* user_data, const XML_Char* name, XML_Encoding* info) {
  auto* state = static_cast<ReadState*>(user_data);
  if (!IsEncodingName(name, "windows-1252")) {
    Refuse(*state, std::string("declares the encoding '") + name + "', which is not supported");
    return XML_STATUS_ERROR;
  }
  // An undefined byte is read as the C1 control of its value, which is
  // written back as that byte.
  for (int byte = 0; byte < 256; ++byte) {
    info->map[byte] = static_cast<int>(CodePointOf1252Byte(static_cast<unsigned char>(byte)));
  }
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

// The parser lets a byte-order mark decide the encoding and checks a
// declaration against it only for the encodings it knows itself; this
// refuses every contradiction.
void XMLCALL OnXmlDeclaration(void* user_data, const XML_Char* /*version*/,
                              const XML_Char* encoding, int /*standalone*/) {
  auto* state = static_cast<ReadState*>(user_data);
  if (encoding == nullptr || MarkAllowsEncoding(state->start.mark, encoding)) return;
  const char* mark = state->start.mark == ByteOrderMark::kUtf8 ? "UTF-8" : "UTF-16";
  Refuse(*state, std::string("begins with a ") + mark +
                     " byte-order mark but declares the encoding '" + encoding +
                     "'; remove the mark or correct the declaration");
  XML_StopParser(state->parser, XML_FALSE);
}

// Called at an external DTD subset or a parameter-entity reference unless
// the document declares standalone="yes". Neither is ever read, so the
// parser would skip the entities declared there, and inside an attribute
// value without telling: the value would silently lose text. Returning 0
// makes the document fail.
int XMLCALL OnNotStandalone(void* /*user_data*/) { return 0; }

ParserPtr CreateSafeParser(ReadState& state) {
  // No namespace processing: a prefixed name is just a different name.
  ParserPtr parser(XML_ParserCreate_MM(nullptr, ParserMemoryBudget::Suite(), nullptr));
  if (!parser) throw std::bad_alloc();
  state.parser = parser.get();
  state.memory->Follow(parser.get());
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(parser.get(), OnStartElement, OnEndElement);
  XML_SetUnknownEncodingHandler(parser.get(), OnUnknownEncoding, &state);
  XML_SetXmlDeclHandler(parser.get(), OnXmlDeclaration);
  XML_SetNotStandaloneHandler(parser.get(), OnNotStandalone);
  // No external entity handler is set, so no external entity or DTD is ever
  // read; external parameter entities are not even looked at.
  const bool configured =
      XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER) != 0 &&
      XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser.get(),
                                                               kMaximumAmplification) ==
          XML_TRUE &&
      XML_SetBillionLaughsAttackProtectionActivationThreshold(parser.get(),
                                                              kAmplificationThreshold) ==
          XML_TRUE;
  if (!configured) throw std::runtime_error("the XML parser could not be configured safely");
  return parser;
}

std::string ParseFailure(XML_Parser parser, const ReadState& state) {
  if (state.handler_error) std::rethrow_exception(state.handler_error);
  if (!state.refusal.empty()) return state.refusal;
  const std::string where = "(line " + std::to_string(XML_GetCurrentLineNumber(parser)) +
                            ", column " + std::to_string(XML_GetCurrentColumnNumber(parser) + 1);
  if (state.memory->refused()) {
    return "needs too much memory to parse " + where + "): the parser would hold more than " +
           std::to_string(state.memory->limit_when_refused()) + " bytes for the first " +
           std::to_string(state.memory->parsed_when_refused()) +
           " bytes of the file, the parser memory limit (" +
           std::to_string(ParserMemoryBudget::kFloorBytes >> 20) + " MiB plus " +
           std::to_string(ParserMemoryBudget::kBytesPerParsedByte) +
           " times the bytes parsed; real exports need a small part of that)";
  }
  const XML_Error code = XML_GetErrorCode(parser);
  if (code == XML_ERROR_NO_MEMORY) throw std::bad_alloc();
  if (code == XML_ERROR_NOT_STANDALONE) {
    return "is not standalone " + where +
           "): it refers to an external DTD or a parameter entity, which Quorvane never reads, "
           "so entities declared there would silently be missing from values; to use the file, "
           "remove the SYSTEM or PUBLIC identifier from its DOCTYPE and every %name; reference, "
           "or declare standalone=\"yes\" in its XML declaration";
  }
  const XML_LChar* reason = XML_ErrorString(code);
  return "is not well-formed " + where + ": " + (reason != nullptr ? reason : "unknown error") +
         ")";
}

// How many bytes to read next. The parser re-scans an incomplete token from
// its start on every call, so while one is pending at least as many new bytes
// as it already has are supplied: the work stays linear in the file size even
// for a huge attribute value or comment.
std::size_t NextReadSize(XML_Parser parser, unsigned long long bytes_fed) {
  const XML_Index position = XML_GetCurrentByteIndex(parser);
  std::size_t size = kChunkSize;
  if (position >= 0 && bytes_fed > static_cast<unsigned long long>(position)) {
    const unsigned long long pending = bytes_fed - static_cast<unsigned long long>(position);
    constexpr unsigned long long kLargest = INT_MAX / 2;
    if (pending > size) size = static_cast<std::size_t>(pending < kLargest ? pending : kLargest);
  }
  return size;
}

// Parses the export, handing each control point to `sink`. Returns why the
// document could not be loaded, or the empty text.
std::string ParseExport(FileSystem& file_system, const NamedFile& xml_export,
                        AttributeSelection& selection, ControlPointSink& sink) {
  int open_error = 0;
  const std::unique_ptr<InputFile> file =
      file_system.OpenForReading(xml_export, InputKind::kStream, open_error);
  if (!file) return "could not be read: " + SystemErrorText(open_error != 0 ? open_error : EIO);
  sink.OnExportSize(file->SizeHint());

  // Outlives the parser, which gives its memory back to it.
  ParserMemoryBudget memory;
  ReadState state;
  state.selection = &selection;
  state.sink = &sink;
  state.memory = &memory;
  const ParserPtr parser = CreateSafeParser(state);
  unsigned long long bytes_fed = 0;
  std::string head;  // the file's first bytes, up to three
  for (;;) {
    const std::size_t wanted = NextReadSize(parser.get(), bytes_fed);
    void* buffer = memory.GetInputBuffer(parser.get(), static_cast<int>(wanted));
    if (buffer == nullptr) return ParseFailure(parser.get(), state);
    std::size_t got = 0;
    if (const int error = file->Read(static_cast<char*>(buffer), wanted, got); error != 0) {
      return "could not be read: " + SystemErrorText(error);
    }
    // A read may give fewer bytes than a byte-order mark has.
    if (head.size() < 3) {
      head.append(static_cast<const char*>(buffer), std::min<std::size_t>(got, 3 - head.size()));
      state.start = ReadExportStart(head);
    }
    bytes_fed += got;
    memory.Given(bytes_fed);
    const bool last = got == 0;
    // The parser drops a lone byte left after a CR at the end of UTF-16
    // text, or reports a token cut short: this says what is wrong.
    if (last && state.start.utf16 && bytes_fed % 2 != 0) {
      return "ends in the middle of a character: it is UTF-16 text, which is made of byte pairs, "
             "but has an odd number of bytes (it may have been cut short)";
    }
    if (XML_ParseBuffer(parser.get(), static_cast<int>(got), last ? XML_TRUE : XML_FALSE) !=
        XML_STATUS_OK) {
      return ParseFailure(parser.get(), state);
    }
    if (state.handler_error) std::rethrow_exception(state.handler_error);
    // A refused allocation the parser went on without still ends the parse.
    if (memory.refused()) return ParseFailure(parser.get(), state);
    if (last) break;
  }
  if (const int error = file->Close(); error != 0) {
    return "could not be read: " + SystemErrorText(error);
  }
  return std::string();
}

// Adds each point's values to a table as a row.
class TableSink final : public ControlPointSink {
 public:
  explicit TableSink(ControlPointTable& table) : table_(table) {}

  // Each point takes a hundred bytes or more in the document (names and
  // markup), of which its values are usually a fifth.
  void OnExportSize(std::uint64_t bytes) override {
    constexpr std::uint64_t kPointBytes = 100;
    constexpr std::size_t kValueBytes = kPointBytes / 5;
    table_.Reserve(static_cast<std::size_t>(bytes / kPointBytes), kValueBytes);
  }

  void OnControlPoint(std::span<const std::string_view> values) override {
    for (const std::string_view value : values) {
      table_.ValueText().append(value);
      table_.EndValue();
    }
  }

 private:
  ControlPointTable& table_;
};

}  // namespace

void ReadControlPoints(FileSystem& file_system, const NamedFile& xml_export,
                       std::span<const std::string_view> attribute_names, ControlPointSink& sink) {
  AttributeSelection selection(attribute_names);
  const std::string failure = ParseExport(file_system, xml_export, selection, sink);
  if (!failure.empty()) throw UnusableExportError(xml_export.path, failure);
}

ControlPointTable LoadControlPoints(FileSystem& file_system, const NamedFile& xml_export,
                                    std::vector<std::string> attribute_names) {
  ControlPointTable table(std::move(attribute_names));
  const std::vector<std::string_view> names(table.attribute_names().begin(),
                                            table.attribute_names().end());
  TableSink sink(table);
  ReadControlPoints(file_system, xml_export, names, sink);
  return table;
}

}  // namespace quorvane
