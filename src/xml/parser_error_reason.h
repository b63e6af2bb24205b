#ifndef QUORVANE_XML_PARSER_ERROR_REASON_H_
#define QUORVANE_XML_PARSER_ERROR_REASON_H_

#include <string>

namespace quorvane {

// Why a document is not well-formed, for the parser's error `code` (an
// xmlParserErrors value) with its `message` (may be null): the reader's
// long-standing words where the error has them ("mismatched tag",
// "undefined entity", "not well-formed (invalid token)", ...), else the
// parser's message without its line end.
std::string ReasonForParserError(int code, const char* message);

}  // namespace quorvane

#endif  // QUORVANE_XML_PARSER_ERROR_REASON_H_
