#include "xml/xml_parser_setup.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <mutex>

#include "xml/parser_memory_budget.h"
#include "xml/windows1252_encoding_handler.h"

namespace quorvane {
namespace {

xmlParserInputPtr RefuseExternalEntity(const char* /*url*/, const char* /*id*/,
                                       xmlParserCtxtPtr /*parser*/) {
  return nullptr;
}

// The library's messages without a parser (a buffer that cannot grow)
// would go to the standard error stream; the reader reports its own.
void IgnoreMessage(void* /*context*/, const char* /*format*/, ...) {}

}  // namespace

void PrepareXmlParser() {
  static std::once_flag prepared;
  std::call_once(prepared, [] {
    ParserMemoryBudget::InstallAllocator();
    xmlInitParser();
    xmlSetExternalEntityLoader(RefuseExternalEntity);
    xmlThrDefSetGenericErrorFunc(nullptr, IgnoreMessage);
    Windows1252EncodingHandler();
  });
  // The library keeps the setting per thread.
  xmlSetGenericErrorFunc(nullptr, IgnoreMessage);
}

}  // namespace quorvane
