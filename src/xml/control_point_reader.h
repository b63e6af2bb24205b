#ifndef QUORVANE_XML_CONTROL_POINT_READER_H_
#define QUORVANE_XML_CONTROL_POINT_READER_H_

#include <string>
#include <vector>

#include "io/file_system.h"
#include "xml/control_point_table.h"

namespace quorvane {

// Parses the export `xml_export` of `file_system` once, in blocks, and
// returns a table of every element named exactly `ControlPoint`, at any
// depth, in document order, with the values of `attribute_names` (ASCII
// letters and digits): for each, the first attribute of that name, letter
// case ignored, or the empty text; converted to Windows-1252 (a character
// outside the code page becomes one '?'), not trimmed. The table may be
// empty. Throws GenerationError 9 saying why when the file cannot be read,
// is not well-formed, declares an encoding that is not supported or that
// its byte-order mark contradicts, ends inside a UTF-16 character, nests
// elements more than 10000 levels deep (the nesting depth limit), or would
// take the parser more than 32 MiB plus twice the bytes parsed so far (the
// parser memory limit of xml/parser_memory_budget.h); memory really running
// out throws std::bad_alloc. No external entity or DTD is loaded, so a document that
// refers to an external DTD subset or a parameter entity fails unless it
// declares standalone="yes"; entity expansion is bounded.
ControlPointTable LoadControlPoints(FileSystem& file_system, const NamedFile& xml_export,
                                   std::vector<std::string> attribute_names);

}  // namespace quorvane

#endif  // QUORVANE_XML_CONTROL_POINT_READER_H_
