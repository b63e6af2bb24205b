#ifndef QUORVANE_XML_CONTROL_POINT_READER_H_
#define QUORVANE_XML_CONTROL_POINT_READER_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/file_system.h"
#include "xml/control_point_table.h"

namespace quorvane {

// Receives the chosen attribute values of each ControlPoint element, in
// document order.
class ControlPointSink {
 public:
  virtual ~ControlPointSink() = default;
  // Called once before the first point with the export's size in bytes, or
  // 0 when unknown (a pipe): room can be made for the points.
  virtual void OnExportSize(std::uint64_t bytes) { (void)bytes; }
  // `values[k]` is the value of attribute_names[k] (Windows-1252 bytes, not
  // trimmed; empty when absent), valid only during the call. An exception
  // thrown here ends the parse and leaves ReadControlPoints as it was
  // thrown (a GenerationError keeps its number).
  virtual void OnControlPoint(std::span<const std::string_view> values) = 0;
};

// Parses the export `xml_export` of `file_system` once, in blocks, and
// hands `sink` every element named exactly `ControlPoint`, at any depth, in
// document order, with the values of `attribute_names` (ASCII letters and
// digits, at most 64): for each, the first attribute of that name, letter
// case ignored, or the empty text; converted to Windows-1252 (a character
// outside the code page becomes one '?'), not trimmed. There may be no
// point at all. Throws GenerationError 9 saying why when the file cannot be
// read, is not well-formed, declares an encoding that is not supported or
// that its byte-order mark contradicts, ends inside a UTF-16 character,
// nests elements more than 10000 levels deep (the nesting depth limit), or
// would take the parser more than 32 MiB plus twice the bytes parsed so far
// (the parser memory limit of xml/parser_memory_budget.h); memory really
// running out throws std::bad_alloc. The points handed over before a
// failure are not taken back. No external entity or DTD is loaded, so a
// document that refers to an external DTD subset or a parameter entity
// fails unless it declares standalone="yes"; entity expansion is bounded.
// Throws std::invalid_argument for names that are not as above.
void ReadControlPoints(FileSystem& file_system, const NamedFile& xml_export,
                       std::span<const std::string_view> attribute_names, ControlPointSink& sink);

// ReadControlPoints into a table of the points' values.
ControlPointTable LoadControlPoints(FileSystem& file_system, const NamedFile& xml_export,
                                    std::vector<std::string> attribute_names);

}  // namespace quorvane

#endif  // QUORVANE_XML_CONTROL_POINT_READER_H_
