#ifndef QUORVANE_XML_XML_PARSER_SETUP_H_
#define QUORVANE_XML_XML_PARSER_SETUP_H_

namespace quorvane {

// Readies the XML parser library for the process, once: its memory
// functions those of xml/parser_memory_budget.h, its loader of external
// entities and DTDs one that refuses every one (nothing outside a document
// is ever read, whatever its parser's options), its own initialisation
// done, and its messages without a parser silenced on every thread (the
// calling one at once). Call before any other use of the library, and on
// each thread that uses it; thread-safe. Throws
// std::bad_alloc if the library cannot be readied.
void PrepareXmlParser();

}  // namespace quorvane

#endif  // QUORVANE_XML_XML_PARSER_SETUP_H_
