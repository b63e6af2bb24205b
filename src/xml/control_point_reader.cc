#include "xml/control_point_reader.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlmemory.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

#include "errors/generation_error.h"
#include "io/native_file.h"
#include "xml/attribute_census.h"
#include "xml/attribute_selection.h"
#include "xml/entity_expansion.h"
#include "xml/export_encoding.h"
#include "xml/parser_error_reason.h"
#include "xml/parser_memory_budget.h"
#include "xml/windows1252_encoding_handler.h"
#include "xml/xml_parser_setup.h"

namespace quorvane {
namespace {

constexpr char kControlPointName[] = "ControlPoint";

// Bytes handed to the parser at a time, unless a pending token needs more.
constexpr std::size_t kChunkSize = 64 * 1024;

// Entity expansion is cut off once its output exceeds both this size and
// this multiple of the input read so far.
constexpr unsigned long long kAmplificationThreshold = 8ULL * 1024 * 1024;
constexpr unsigned long long kMaximumAmplification = 100;

// Elements open at once beyond which an export is refused. Real exports
// nest a handful deep; the parser keeps every open element.
constexpr unsigned kMaximumNesting = 10000;

// Different names (of elements, attributes, entities, namespaces) beyond
// which an export is refused. Real exports use a few dozen; the parser's
// name table stops growing at 4608 chains, so each name it looks up costs in
// proportion to how many it holds (800,000 different names took it 3 s).
constexpr int kMostNames = 50000;

const char kAmplificationReason[] =
    "limit on input amplification factor (from DTD and entities) breached";

// A place in the document, as a reader counts it: lines from 1, columns
// in characters from 1.
struct Position {
  int line = 1;
  int column = 1;
};

// The place after `begin` to `end` (UTF-8) from `from`.
Position Advance(Position from, const xmlChar* begin, const xmlChar* end) noexcept {
  for (const xmlChar* at = begin; at < end; ++at) {
    if (*at == '\n') {
      ++from.line;
      from.column = 1;
    } else if ((*at & 0xC0) != 0x80) {
      ++from.column;
    }
  }
  return from;
}

struct FirstError {
  bool seen = false;
  int code = 0;
  Position where;
  std::string message;
};

struct ReadState {
  ReadState() = default;
  ReadState(const ReadState&) = delete;
  ReadState& operator=(const ReadState&) = delete;
  // The parser may keep the text of a declaration in a stand-in entity.
  ~ReadState() {
    for (xmlEntity* stand_in : {&empty_general, &empty_parameter}) {
      if (stand_in->orig != nullptr) xmlFree(stand_in->orig);
    }
  }

  xmlParserCtxtPtr parser = nullptr;  // of the document, not of an entity's text
  ParserMemoryBudget* memory = nullptr;
  AttributeSelection* selection = nullptr;
  ControlPointSink* sink = nullptr;
  const xmlChar* control_point_name = nullptr;  // in the parser's dictionary
  unsigned depth = 0;                            // elements open
  bool root_closed = false;
  unsigned long long bytes_fed = 0;
  unsigned long long expanded = 0;  // bytes of entity text the document's references stand for
  EntityExpansion expansion;
  const xmlChar* declared_entity = nullptr;  // the one whose declaration the parser just read
  xmlEntity empty_general{};                 // stands for an external entity in content
  xmlEntity empty_parameter{};               // stands for an external parameter entity
  // Attributes the internal subset gives defaults for, by element.
  std::unordered_map<std::string, std::size_t> defaulted_attributes;
  std::string refusal;                       // why a handler stopped the parse, if one did
  std::exception_ptr handler_error;          // thrown in a handler; rethrown after the parse
  FirstError error;
  // What an error at the end of the input means, from where the document
  // was left incomplete; set for the parser's final call.
  bool final_call = false;
  Position incomplete_from;
  std::string end_of_input_failure;
};

ReadState& StateOf(void* context) {
  return *static_cast<ReadState*>(static_cast<xmlParserCtxtPtr>(context)->_private);
}

// The document's own input, not an entity's.
xmlParserInputPtr DocumentInput(const ReadState& state) noexcept {
  const xmlParserCtxtPtr parser = state.parser;
  return parser->inputNr > 0 && parser->inputTab != nullptr ? parser->inputTab[0] : parser->input;
}

Position CurrentPosition(const ReadState& state) noexcept {
  const xmlParserInputPtr input = DocumentInput(state);
  if (input == nullptr) return {};
  return {input->line, std::max(input->col, 1)};
}

std::string PlaceText(Position where) {
  return "(line " + std::to_string(where.line) + ", column " + std::to_string(where.column);
}

std::string TooManyNames(Position where) {
  return "uses more than " + std::to_string(kMostNames) + " different names " + PlaceText(where) +
         "): the parser would look each of them up among all the others, the name limit (real "
         "exports use a few dozen)";
}

// Whether the parser's names have passed the name limit; a start tag's are
// all in by its callback, so the refusal does not depend on reads.
bool TooManyNamesSoFar(const ReadState& state) noexcept {
  return xmlDictSize(state.parser->dict) > kMostNames;
}

void Halt(ReadState& state, void* context) noexcept {
  for (const xmlParserCtxtPtr parser : {static_cast<xmlParserCtxtPtr>(context), state.parser}) {
    if (parser == nullptr) continue;
    parser->wellFormed = 0;
    xmlStopParser(parser);
  }
}

// Stops the parse with `refusal` as the document's failure; the first
// refusal stands.
void Refuse(ReadState& state, void* context, std::string refusal) noexcept {
  // An error the parser went on after (without handlers) came first.
  if (state.refusal.empty() && !state.handler_error && !state.error.seen) {
    try {
      state.refusal = std::move(refusal);
    } catch (...) {
      state.handler_error = std::current_exception();
    }
  }
  Halt(state, context);
}

bool Stopped(const ReadState& state) noexcept {
  return !state.refusal.empty() || state.handler_error != nullptr;
}

// The place of `from`, back from the parser's position on its line, or
// `otherwise` when a line ends between.
Position Before(const ReadState& state, const xmlChar* from, Position otherwise) noexcept {
  const xmlParserInputPtr input = DocumentInput(state);
  const Position skipped = Advance({0, 0}, from, input->cur);
  if (skipped.line != 0) return otherwise;
  const Position now = CurrentPosition(state);
  return {now.line, std::max(now.column - skipped.column, 1)};
}

// The place of the '<' the parser's position is after, on its line.
Position MarkupStart(const ReadState& state) noexcept {
  const xmlParserInputPtr input = DocumentInput(state);
  const Position now = CurrentPosition(state);
  if (input == nullptr || input->cur == nullptr || input->base == nullptr) return now;
  const xmlChar* at = input->cur;
  while (at > input->base && *at != '<' && *at != '\n') --at;
  return *at == '<' ? Before(state, at, now) : now;
}

void OnStartElement(void* context, const xmlChar* local_name, const xmlChar* prefix,
                    const xmlChar* /*uri*/, int /*namespace_count*/, const xmlChar** /*namespaces*/,
                    int attribute_count, int /*defaulted_count*/, const xmlChar** attributes) {
  ReadState& state = StateOf(context);
  if (Stopped(state)) return;
  if (++state.depth > kMaximumNesting) {
    const Position where = MarkupStart(state);
    return Refuse(state, context,
                  "is nested too deeply " + PlaceText(where) + "): elements are nested more than " +
                      std::to_string(kMaximumNesting) + " levels deep, the nesting depth limit");
  }
  if (TooManyNamesSoFar(state)) return Refuse(state, context, TooManyNames(MarkupStart(state)));
  if (prefix != nullptr || local_name != state.control_point_name) {
    // A name from an entity's text may come from another dictionary.
    if (prefix != nullptr || std::strcmp(reinterpret_cast<const char*>(local_name), kControlPointName) != 0) {
      return;
    }
  }
  try {
    AttributeSelection& selection = *state.selection;
    selection.Begin();
    for (int i = 0; i < attribute_count; ++i) {
      const xmlChar* const* attribute = attributes + 5 * i;
      if (attribute[1] != nullptr) continue;  // prefixed: another name
      const auto* value = reinterpret_cast<const char*>(attribute[3]);
      const auto* end = reinterpret_cast<const char*>(attribute[4]);
      if (!selection.Offer(reinterpret_cast<const char*>(attribute[0]),
                           std::string_view(value, static_cast<std::size_t>(end - value)))) {
        break;
      }
    }
    state.sink->OnControlPoint(selection.Values());
  } catch (...) {
    // Exceptions must not cross the parser's C frames.
    state.handler_error = std::current_exception();
    Halt(state, context);
  }
}

void OnEndElement(void* context, const xmlChar* /*local_name*/, const xmlChar* /*prefix*/,
                  const xmlChar* /*uri*/) {
  ReadState& state = StateOf(context);
  if (--state.depth == 0 && context == state.parser) state.root_closed = true;
}

// The place of the literal that ends an external identifier, the parser
// being just past it and the blanks after it.
Position SystemLiteralPosition(const ReadState& state) noexcept {
  const xmlParserInputPtr input = DocumentInput(state);
  if (input == nullptr || input->cur == nullptr || input->base == nullptr) return {};
  const xmlChar* at = input->cur;
  while (at > input->base && (at[-1] == ' ' || at[-1] == '\t' || at[-1] == '\r' || at[-1] == '\n')) {
    --at;
  }
  if (at > input->base && (at[-1] == '"' || at[-1] == '\'')) {
    const xmlChar quote = at[-1];
    --at;
    while (at > input->base && at[-1] != quote) --at;
    if (at > input->base) --at;
  }
  return Before(state, at, CurrentPosition(state));
}

std::string NotStandalone(Position where) {
  return "is not standalone " + PlaceText(where) +
         "): it refers to an external DTD or a parameter entity, which Quorvane never reads, "
         "so entities declared there would silently be missing from values; to use the file, "
         "remove the SYSTEM or PUBLIC identifier from its DOCTYPE and every %name; reference, "
         "or declare standalone=\"yes\" in its XML declaration";
}

// An external DTD subset is never read, so the entities declared there
// would be missing, inside an attribute value without a word: unless the
// document declares that it needs nothing from outside, it fails.
void OnInternalSubset(void* context, const xmlChar* name, const xmlChar* external_id,
                      const xmlChar* system_id) {
  ReadState& state = StateOf(context);
  // Called before the parser looks at what follows: a malformed DOCTYPE is
  // its error.
  const xmlParserInputPtr input = DocumentInput(state);
  const bool complete = input != nullptr && input->cur != nullptr && input->cur < input->end &&
                        (*input->cur == '[' || *input->cur == '>');
  if ((external_id != nullptr || system_id != nullptr) && state.parser->standalone != 1 && complete) {
    return Refuse(state, context, NotStandalone(SystemLiteralPosition(state)));
  }
  xmlSAX2InternalSubset(context, name, external_id, system_id);
}

void OnEntityDeclaration(void* context, const xmlChar* name, int type, const xmlChar* public_id,
                         const xmlChar* system_id, xmlChar* content) {
  // Its text is parsed as the document is, but never reaches the census.
  if (type == XML_INTERNAL_GENERAL_ENTITY && content != nullptr &&
      !WithinEntityAttributeLimit(reinterpret_cast<const char*>(content))) {
    ReadState& state = StateOf(context);
    return Refuse(state, context,
                  "declares the entity '" + std::string(reinterpret_cast<const char*>(name)) +
                      "', whose text has more than " + std::to_string(kMostEntityAttributes) +
                      " attributes in one start tag, or as many '=' signs between two tags " +
                      PlaceText(CurrentPosition(state)) + "): the attribute limit");
  }
  xmlSAX2EntityDecl(context, name, type, public_id, system_id, content);
  // The parser looks up an internal entity it has just declared.
  if (content != nullptr) StateOf(context).declared_entity = name;
}

// The parser adds an attribute's default to every start tag of its element
// and checks it against the others there: defaults count toward the limit.
void OnAttributeDeclaration(void* context, const xmlChar* element, const xmlChar* /*name*/,
                            int /*type*/, int /*default_kind*/, const xmlChar* default_value,
                            xmlEnumerationPtr values) {
  xmlFreeEnumeration(values);
  if (default_value == nullptr) return;
  ReadState& state = StateOf(context);
  if (Stopped(state)) return;
  try {
    const std::string name(reinterpret_cast<const char*>(element));
    if (++state.defaulted_attributes[name] <= kMostEntityAttributes) return;
    Refuse(state, context,
           "declares defaults for more than " + std::to_string(kMostEntityAttributes) +
               " attributes of the element '" +
               name + "' " + PlaceText(CurrentPosition(state)) + "): the attribute limit");
  } catch (...) {
    state.handler_error = std::current_exception();
    Halt(state, context);
  }
}

// Whether the parser asks for the entity it has just declared, to keep its
// text, rather than for a reference to it.
bool IsDeclarationLookUp(ReadState& state, const xmlChar* name) noexcept {
  const bool just_declared = state.declared_entity == name;
  state.declared_entity = nullptr;
  return just_declared;
}

// Counts what a reference from the document itself expands to, and stops
// the parse once that is far more than the document.
bool WithinAmplificationLimit(ReadState& state, void* context, xmlEntityPtr entity) {
  const auto* parser = static_cast<xmlParserCtxtPtr>(context);
  if (parser != state.parser || parser->depth != 0) return true;  // inside an entity: counted there
  state.expanded += state.expansion.SizeOf(parser->myDoc, entity);
  if (state.expanded <= kAmplificationThreshold ||
      state.expanded <= kMaximumAmplification * std::max<unsigned long long>(state.bytes_fed, 1)) {
    return true;
  }
  Refuse(state, context,
         "is not well-formed " + PlaceText(CurrentPosition(state)) + ": " + kAmplificationReason + ")");
  return false;
}

xmlEntityPtr OnGetEntity(void* context, const xmlChar* name) {
  ReadState& state = StateOf(context);
  auto* const parser = static_cast<xmlParserCtxtPtr>(context);
  const xmlEntityPtr entity = xmlGetDocEntity(parser->myDoc, name);
  if (IsDeclarationLookUp(state, name) || entity == nullptr || Stopped(state)) {
    return Stopped(state) ? nullptr : entity;
  }
  try {
    if (!WithinAmplificationLimit(state, context, entity)) return nullptr;
  } catch (...) {
    state.handler_error = std::current_exception();
    Halt(state, context);
    return nullptr;
  }
  // Never read: in content it is skipped; in an attribute value the parser
  // refuses it.
  if (entity->etype == XML_EXTERNAL_GENERAL_PARSED_ENTITY &&
      parser->instate != XML_PARSER_ATTRIBUTE_VALUE) {
    return &state.empty_general;
  }
  return entity;
}

// A parameter-entity reference is refused unless the document is
// standalone, for the entities an unread one could have declared; in a
// standalone document an external one stands for nothing.
xmlEntityPtr OnGetParameterEntity(void* context, const xmlChar* name) {
  ReadState& state = StateOf(context);
  auto* const parser = static_cast<xmlParserCtxtPtr>(context);
  const xmlEntityPtr entity = xmlGetParameterEntity(parser->myDoc, name);
  if (IsDeclarationLookUp(state, name)) return entity;
  if (Stopped(state)) return nullptr;
  if (state.parser->standalone != 1) {
    // Just past "%name;".
    Position where = CurrentPosition(state);
    const Position name_length = Advance({0, 0}, name, name + std::strlen(reinterpret_cast<const char*>(name)));
    where.column = std::max(where.column - name_length.column - 2, 1);
    Refuse(state, context, NotStandalone(where));
    return nullptr;
  }
  // Undeclared, it stands for nothing too, as it did for the reader before.
  if (entity == nullptr || entity->etype == XML_EXTERNAL_PARAMETER_ENTITY) return &state.empty_parameter;
  return entity;
}

// The parser lets a notation declaration without an identifier pass.
void OnNotationDeclaration(void* context, const xmlChar* /*name*/, const xmlChar* public_id,
                           const xmlChar* system_id) {
  if (public_id != nullptr || system_id != nullptr) return;
  ReadState& state = StateOf(context);
  Position where = CurrentPosition(state);  // just past its '>'
  where.column = std::max(where.column - 1, 1);
  Refuse(state, context, "is not well-formed " + PlaceText(where) + ": syntax error)");
}

xmlParserInputPtr OnResolveEntity(void* /*context*/, const xmlChar* /*public_id*/,
                                  const xmlChar* /*system_id*/) {
  return nullptr;
}

// Where the reader places an error the parser finds at `where`: at the
// token it is in, for the errors whose place the parser gives only after
// reading on (a reference, an end tag).
Position TokenStart(const ReadState& state, int code, Position where) noexcept {
  const xmlParserInputPtr input = DocumentInput(state);
  if (input == nullptr || input->cur == nullptr || input->base == nullptr) return where;
  const auto back_to = [&](xmlChar mark) -> const xmlChar* {
    const xmlChar* at = input->cur;
    while (at > input->base && *at != mark) --at;
    return *at == mark ? at : nullptr;
  };
  const bool in_value = state.parser->instate == XML_PARSER_ATTRIBUTE_VALUE;
  const xmlChar* start = nullptr;
  Position offset{0, 0};
  switch (code) {
    case XML_ERR_TAG_NAME_MISMATCH:
      start = back_to('<');
      offset.column = 2;  // the name after "</"
      break;
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY:
    case XML_ERR_UNPARSED_ENTITY:
      start = back_to(in_value ? '<' : '&');
      break;
    case XML_ERR_ENTITY_IS_EXTERNAL:
      start = back_to('&');
      break;
    default:
      return where;
  }
  if (start == nullptr) return where;
  Position found = Before(state, start, where);
  if (found.line == where.line || found.line == CurrentPosition(state).line) found.column += offset.column;
  return found;
}

// The parser's "document is empty" for text where the root element should
// begin.
std::string TextBeforeRootReason(const ReadState& state) {
  const xmlParserInputPtr input = DocumentInput(state);
  if (input == nullptr || input->cur == nullptr || input->cur >= input->end) return "no element found";
  const xmlChar c = *input->cur;
  return c < 0x20 && c != '\t' && c != '\r' && c != '\n' ? "not well-formed (invalid token)"
                                                        : "syntax error";
}

void OnError(void* context, xmlErrorPtr error) {
  if (error == nullptr || error->level != XML_ERR_FATAL) return;
  ReadState& state = StateOf(context);
  if (state.error.seen) return;
  state.error.seen = true;
  state.error.code = error->code;
  state.error.where = {std::max(error->line, 1), std::max(error->int2, 1)};
  if (context == state.parser) state.error.where = TokenStart(state, error->code, state.error.where);
  try {
    const Position at = state.error.where;
    const Position from = state.incomplete_from;
    if (state.final_call && !state.end_of_input_failure.empty() &&
        (at.line > from.line || (at.line == from.line && at.column >= from.column))) {
      state.error.message = state.end_of_input_failure;
      return;
    }
    const std::string reason = error->code == XML_ERR_DOCUMENT_EMPTY
                                   ? TextBeforeRootReason(state)
                                   : ReasonForParserError(error->code, error->message);
    state.error.message = "is not well-formed " + PlaceText(state.error.where) + ": " + reason + ")";
  } catch (...) {
    state.handler_error = std::current_exception();
  }
}

// Where the document stops being complete: at the token left open, or at
// its end where elements must still close.
struct Incomplete {
  Position from;
  bool open_token = false;
};

Incomplete IncompleteEnd(const ReadState& state) noexcept {
  const xmlParserInputPtr input = DocumentInput(state);
  const Position now = CurrentPosition(state);
  if (input == nullptr || input->cur == nullptr || input->end == nullptr) return {now, false};
  const auto* const open = static_cast<const xmlChar*>(
      std::memchr(input->cur, '<', static_cast<std::size_t>(input->end - input->cur)));
  if (open != nullptr) return {Advance(now, input->cur, open), true};
  return {Advance(now, input->cur, input->end), false};
}

const char kPartialCharacter[] =
    "ends in the middle of a character: it is UTF-16 text, which is made of byte pairs, but has "
    "an odd number of bytes (it may have been cut short)";

bool DocumentComplete(const ReadState& state) noexcept {
  return state.parser->instate == XML_PARSER_EPILOG;
}

// Whether bytes the parser's converter could not take are left over: the
// converter stops at a byte its encoding does not have, and the parser
// without a word (or, at the end, by reporting what they would have ended).
bool UnconvertedBytesLeft(const ReadState& state) noexcept {
  const xmlParserInputPtr input = DocumentInput(state);
  return input != nullptr && input->buf != nullptr && input->buf->raw != nullptr &&
         xmlBufUse(input->buf->raw) > 0;
}

// The failure for such bytes, which lie after the text converted so far
// when `at_end`, else at the parser's position.
std::string UnconvertibleInput(const ReadState& state, bool at_end = false) {
  const xmlParserInputPtr input = DocumentInput(state);
  Position where = CurrentPosition(state);
  if (at_end && input != nullptr && input->cur != nullptr && input->end != nullptr) {
    where = Advance(where, input->cur, input->end);
  }
  return "is not well-formed " + PlaceText(where) + ": not well-formed (invalid token))";
}

// Readies the final call to the parser: an error it finds in what is left
// incomplete is told as the end of the input.
void PrepareFinalCall(ReadState& state) {
  state.final_call = true;
  if (DocumentComplete(state)) return;
  const Incomplete end = IncompleteEnd(state);
  state.incomplete_from = end.from;
  state.end_of_input_failure = "is not well-formed " + PlaceText(end.from) +
                               (end.open_token ? ": unclosed token)" : ": no element found)");
}

std::string MemoryRefusal(const ReadState& state) {
  return "needs too much memory to parse " + PlaceText(MarkupStart(state)) +
         "): the parser would hold more than " + std::to_string(state.memory->limit_when_refused()) +
         " bytes for the first " + std::to_string(state.memory->parsed_when_refused()) +
         " bytes of the file, the parser memory limit (" +
         std::to_string(ParserMemoryBudget::kFloorBytes >> 20) + " MiB plus " +
         std::to_string(ParserMemoryBudget::kBytesPerParsedByte) +
         " times the bytes parsed; real exports need a small part of that)";
}

// Why the parse failed, once the parser has said it did (or a handler).
std::string ParseFailure(const ReadState& state) {
  if (state.handler_error) std::rethrow_exception(state.handler_error);
  if (!state.refusal.empty()) return state.refusal;
  if (state.memory->refused()) return MemoryRefusal(state);
  if (state.memory->exhausted() || (state.error.seen && state.error.code == XML_ERR_NO_MEMORY)) {
    throw std::bad_alloc();
  }
  if (state.error.seen) return state.error.message;
  return "is not well-formed " + PlaceText(CurrentPosition(state)) + ": unknown error)";
}

bool Failed(const ReadState& state) noexcept {
  return Stopped(state) || state.memory->refused() || state.memory->exhausted() ||
         state.error.seen || state.parser->wellFormed == 0;
}

struct ParserFree {
  void operator()(xmlParserCtxtPtr parser) const noexcept {
    if (parser->myDoc != nullptr) xmlFreeDoc(parser->myDoc);
    parser->myDoc = nullptr;
    xmlFreeParserCtxt(parser);
  }
};
using ParserPtr = std::unique_ptr<xmlParserCtxt, ParserFree>;

// Names follow the rules of XML 1.0's fourth edition from here on: the
// option that gives them would also refuse a declared version other than
// 1.0, which the declaration, read by now, may name.
void OnStartDocument(void* context) {
  xmlSAX2StartDocument(context);
  static_cast<xmlParserCtxtPtr>(context)->options |= XML_PARSE_OLD10;
}

xmlSAXHandler MakeHandler() {
  xmlSAXHandler handler;
  std::memset(&handler, 0, sizeof handler);
  handler.initialized = XML_SAX2_MAGIC;
  handler.startDocument = OnStartDocument;
  handler.internalSubset = OnInternalSubset;
  handler.isStandalone = xmlSAX2IsStandalone;
  handler.hasInternalSubset = xmlSAX2HasInternalSubset;
  handler.hasExternalSubset = xmlSAX2HasExternalSubset;
  handler.entityDecl = OnEntityDeclaration;
  handler.attributeDecl = OnAttributeDeclaration;
  handler.unparsedEntityDecl = xmlSAX2UnparsedEntityDecl;
  handler.notationDecl = OnNotationDeclaration;
  handler.getEntity = OnGetEntity;
  handler.getParameterEntity = OnGetParameterEntity;
  handler.resolveEntity = OnResolveEntity;
  handler.startElementNs = OnStartElement;
  handler.endElementNs = OnEndElement;
  handler.serror = OnError;
  return handler;
}

xmlCharEncodingHandlerPtr HandlerFor(ExportCharset charset) {
  switch (charset) {
    case ExportCharset::kUtf8:
      return nullptr;
    case ExportCharset::kUtf16LittleEndian:
      return xmlGetCharEncodingHandler(XML_CHAR_ENCODING_UTF16LE);
    case ExportCharset::kUtf16BigEndian:
      return xmlGetCharEncodingHandler(XML_CHAR_ENCODING_UTF16BE);
    case ExportCharset::kIso88591:
      return xmlFindCharEncodingHandler("ISO-8859-1");
    case ExportCharset::kUsAscii:
      return xmlFindCharEncodingHandler("US-ASCII");
    case ExportCharset::kWindows1252:
      return Windows1252EncodingHandler();
  }
  return nullptr;
}

void InitEmptyEntity(xmlEntity& entity, xmlEntityType type) {
  static const xmlChar kNothing[] = "";
  static const xmlChar kName[] = "unread";
  std::memset(&entity, 0, sizeof entity);
  entity.type = XML_ENTITY_DECL;
  entity.etype = type;
  entity.name = kName;
  entity.content = const_cast<xmlChar*>(kNothing);
  entity.length = 0;
  entity.checked = 2;  // looked at: holds no markup
}

ParserPtr CreateSafeParser(ReadState& state, const ExportEncoding& encoding, xmlSAXHandler& handler) {
  ParserPtr parser(xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr));
  if (!parser) throw std::bad_alloc();
  parser->_private = &state;
  state.parser = parser.get();
  state.memory->Follow(parser.get(), encoding.mark_size);
  // No namespace processing (the handler's SAX2 names are put back
  // together), no network, the declared encoding already decided here,
  // entities replaced, a 100 MB value read whole (the limits this lifts are
  // the reader's own); names by the rules of XML 1.0's fourth edition once
  // the document starts (OnStartDocument).
  const int options = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NOENT | XML_PARSE_HUGE;
  if (xmlCtxtUseOptions(parser.get(), options) != 0) {
    throw std::runtime_error("the XML parser could not be configured safely");
  }
  if (const xmlCharEncodingHandlerPtr converter = HandlerFor(encoding.charset)) {
    if (xmlSwitchToEncoding(parser.get(), converter) != 0) throw std::bad_alloc();
  }
  state.control_point_name = xmlDictLookup(parser->dict, BAD_CAST kControlPointName, -1);
  if (state.control_point_name == nullptr) throw std::bad_alloc();
  InitEmptyEntity(state.empty_general, XML_INTERNAL_GENERAL_ENTITY);
  InitEmptyEntity(state.empty_parameter, XML_INTERNAL_PARAMETER_ENTITY);
  return parser;
}

// Why an export whose next bytes the attribute census refused fails.
std::string TooManyAttributes() {
  return "has elements with too many attributes: the parser, which checks each attribute of "
         "an element against the others, would make more than " +
         std::to_string(AttributeCensus::kFloorComparisons) + " comparisons plus " +
         std::to_string(AttributeCensus::kComparisonsPerByte) +
         " for each byte of the file, the attribute limit (real exports need a small part of "
         "that)";
}

// How many bytes to read next. The parser looks back over a pending token
// on every call, so while one is pending at least as many new bytes as it
// already has are supplied: the work stays linear in the file size even for
// a huge attribute value or comment.
std::size_t NextReadSize(const ReadState& state) {
  std::size_t size = kChunkSize;
  if (state.parser == nullptr) return size;
  const xmlParserInputPtr input = DocumentInput(state);
  if (input != nullptr && input->cur != nullptr && input->end != nullptr && input->end > input->cur) {
    const auto pending = static_cast<unsigned long long>(input->end - input->cur);
    constexpr unsigned long long kLargest = INT_MAX / 2;
    if (pending > size) size = static_cast<std::size_t>(std::min(pending, kLargest));
  }
  return size;
}

// Parses the export, handing each control point to `sink`. Returns why the
// document could not be loaded, or the empty text.
std::string ParseExport(FileSystem& file_system, const NamedFile& xml_export,
                        AttributeSelection& selection, ControlPointSink& sink) {
  PrepareXmlParser();
  int open_error = 0;
  const std::unique_ptr<InputFile> file =
      file_system.OpenForReading(xml_export, InputKind::kStream, open_error);
  if (!file) return "could not be read: " + SystemErrorText(open_error != 0 ? open_error : EIO);
  sink.OnExportSize(file->SizeHint());

  // Outlives the parser, which gives its memory back to it.
  ParserMemoryBudget memory;
  ReadState state;
  state.sink = &sink;
  state.selection = &selection;
  state.memory = &memory;
  xmlSAXHandler handler = MakeHandler();
  ParserPtr parser;
  std::optional<AttributeCensus> census;
  std::string head;  // the first bytes, until they decide the encoding
  std::string buffer;
  ExportStart start;
  for (;;) {
    buffer.resize(NextReadSize(state));
    std::size_t got = 0;
    if (const int error = file->Read(buffer.data(), buffer.size(), got); error != 0) {
      return "could not be read: " + SystemErrorText(error);
    }
    const bool last = got == 0;
    state.bytes_fed += got;
    std::string_view fresh(buffer.data(), got);
    if (!parser) {
      // The parser takes a '>' in a buffer for the end of the markup before
      // it, even inside a DOCTYPE's quoted identifier: its first buffer is a
      // whole block, so that the prolog of any real export arrives whole.
      head.append(fresh);
      if (head.size() < kChunkSize && !last) continue;
      const std::optional<ExportEncoding> encoding = ChooseExportEncoding(head, last);
      if (!encoding) continue;
      if (!encoding->refusal.empty()) return encoding->refusal;
      start = ReadExportStart(head);
      parser = CreateSafeParser(state, *encoding, handler);
      census.emplace(encoding->charset);
      fresh = std::string_view(head).substr(std::min(encoding->mark_size, head.size()));
    }
    if (!fresh.empty()) {
      if (!census->Take(fresh)) return TooManyAttributes();
      memory.Given(state.bytes_fed);
      xmlParseChunk(parser.get(), fresh.data(), static_cast<int>(fresh.size()), 0);
      if (Failed(state)) return ParseFailure(state);
      if (parser->instate == XML_PARSER_EOF) return UnconvertibleInput(state);
      // Names met outside start tags (declarations, instructions) count here.
      if (TooManyNamesSoFar(state)) return TooManyNames(CurrentPosition(state));
    }
    if (last) {
      // The parser drops a lone byte after complete UTF-16 text; one in an
      // incomplete document is its end.
      const bool odd = start.utf16 && state.bytes_fed % 2 != 0;
      if (odd && DocumentComplete(state)) return kPartialCharacter;
      if (!odd && UnconvertedBytesLeft(state)) return UnconvertibleInput(state, true);
      PrepareFinalCall(state);
      xmlParseChunk(parser.get(), nullptr, 0, 1);
      if (Failed(state)) return ParseFailure(state);
      if (!state.root_closed) {
        return state.end_of_input_failure.empty() ? UnconvertibleInput(state) : state.end_of_input_failure;
      }
      break;
    }
    head.clear();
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
