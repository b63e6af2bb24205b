/*
 * Finds the wording for a parser error by a linear search of a small table keyed by the error
 * code. A code the table lacks falls back to the parser's own message, trimmed at its end, and a
 * message with nothing left gives a fixed phrase, so the result is never empty.
 */
#include "xml/parser_error_reason.h"

#include <libxml/xmlerror.h>

namespace quorvane {
namespace {

struct ReasonOfCode {
  int code;
  const char* reason;
};

// Several codes may share one reason, but the first entry with a matching code decides, so a
// second entry for the same code would have no effect. A code left out is reported in the parser's
// own words.
constexpr ReasonOfCode kReasons[] = {
    {XML_ERR_DOCUMENT_EMPTY, "no element found"},
    {XML_ERR_DOCUMENT_END, "junk after document element"},
    {XML_ERR_INVALID_HEX_CHARREF, "reference to invalid character number"},
    {XML_ERR_INVALID_DEC_CHARREF, "reference to invalid character number"},
    {XML_ERR_INVALID_CHARREF, "reference to invalid character number"},
    {XML_ERR_INVALID_CHAR, "not well-formed (invalid token)"},
    {XML_ERR_UNDECLARED_ENTITY, "undefined entity"},
    {XML_WAR_UNDECLARED_ENTITY, "undefined entity"},
    {XML_ERR_UNPARSED_ENTITY, "reference to binary entity"},
    {XML_ERR_ENTITY_IS_EXTERNAL, "reference to external entity in attribute"},
    {XML_ERR_LT_IN_ATTRIBUTE, "not well-formed (invalid token)"},
    {XML_ERR_ATTRIBUTE_REDEFINED, "duplicate attribute"},
    {XML_ERR_TAG_NAME_MISMATCH, "mismatched tag"},
    {XML_ERR_ENTITY_LOOP, "recursive entity reference"},
    {XML_ERR_RESERVED_XML_NAME, "XML or text declaration not at start of entity"},
    {XML_ERR_INVALID_ENCODING, "not well-formed (invalid token)"},
    {XML_I18N_CONV_FAILED, "not well-formed (invalid token)"},
    {XML_ERR_NAME_REQUIRED, "not well-formed (invalid token)"},
    {XML_ERR_GT_REQUIRED, "not well-formed (invalid token)"},
    {XML_ERR_LT_REQUIRED, "not well-formed (invalid token)"},
    {XML_ERR_MISPLACED_CDATA_END, "not well-formed (invalid token)"},
    {XML_ERR_HYPHEN_IN_COMMENT, "not well-formed (invalid token)"},
    {XML_ERR_ENTITYREF_SEMICOL_MISSING, "not well-formed (invalid token)"},
    {XML_ERR_ATTRIBUTE_WITHOUT_VALUE, "not well-formed (invalid token)"},
    {XML_ERR_ENTITY_PE_INTERNAL, "illegal parameter entity reference"},
};

}  // namespace

std::string ReasonForParserError(int code, const char* message) {
  for (const ReasonOfCode& known : kReasons) {
    if (known.code == code) return known.reason;
  }
  // A null message must become an empty string here, since building a std::string from a null
  // pointer is undefined. Trimming then takes off trailing line ends and spaces alone: "bad name
  // \n" gives "bad name".
  std::string reason = message != nullptr ? message : "";
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
  return reason.empty() ? "unknown error" : reason;
}

}  // namespace quorvane
