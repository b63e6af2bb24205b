#ifndef QUORVANE_XML_WINDOWS1252_ENCODING_HANDLER_H_
#define QUORVANE_XML_WINDOWS1252_ENCODING_HANDLER_H_

#include <libxml/encoding.h>

namespace quorvane {

// The parser's converter from windows-1252 to UTF-8, of our own on every
// platform (not the system's converter, which a build may lack): each byte
// is the character of CodePointOf1252Byte, the five undefined bytes the C1
// controls of their values. Created on first use, registered under a name
// no document can declare to the reader, never freed. Thread-safe.
xmlCharEncodingHandlerPtr Windows1252EncodingHandler();

}  // namespace quorvane

#endif  // QUORVANE_XML_WINDOWS1252_ENCODING_HANDLER_H_
