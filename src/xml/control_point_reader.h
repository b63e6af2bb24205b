#ifndef QUORVANE_XML_CONTROL_POINT_READER_H_
#define QUORVANE_XML_CONTROL_POINT_READER_H_

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xml/control_point_table.h"

namespace quorvane {

// One `ControlPoint` element of the export: its attributes in document order,
// names and values converted to Windows-1252 (a character outside the code
// page becomes one '?'). Values are as the parser gives them, not trimmed.
struct ControlPointElement {
  std::vector<std::pair<std::string, std::string>> attributes;  // name, value
};

// The outcome of loading an export. `failure` is empty when the document was
// loaded; otherwise it says why not, as a phrase that follows "the XML export
// '<path>' ", and `control_points` is empty.
struct ControlPointDocument {
  std::vector<ControlPointElement> control_points;
  std::string failure;
};

// Parses the whole file at `xml_path` and returns every element named exactly
// `ControlPoint`, at any depth, in document order. Never throws for a bad
// document: a missing, unreadable or malformed file, an unsupported encoding
// or one its byte-order mark contradicts, or UTF-16 cut inside a character,
// gives no elements and a `failure` text. No external entity or DTD is
// loaded, so a document that refers to an external DTD subset or a parameter
// entity fails unless it declares standalone="yes"; entity expansion is
// bounded.
ControlPointDocument LoadControlPoints(const std::filesystem::path& xml_path);

// The outcome of loading only chosen attributes of an export, as for
// ControlPointDocument.
struct ControlPointTableDocument {
  ControlPointTable table;
  std::string failure;
};

// Called on the loading thread with each chunk of the table once it is
// complete: when the next point begins, and for the last chunk when the
// document has loaded. The loader never touches a chunk again once handed
// over, so the listener may pass it to another thread, which may release it.
using ChunkListener = std::function<void(ChunkedRows::Chunk&)>;

// Called on the loading thread with the number of bytes of the export each
// time a block has been read. What it throws ends the load and reaches the
// caller.
using ReadListener = std::function<void(std::size_t bytes)>;

// Like LoadControlPoints, but fills `document.table`, which must be empty,
// with only its attributes (ASCII letters and digits), each the value
// GetNodeAttributeValueByAttName would give: the first attribute of that
// name, letter case ignored, or the empty text. Memory is the kept values
// plus a word per value. On failure the table keeps the points read before
// it, and `failure` says why.
void LoadControlPointTable(const std::filesystem::path& xml_path, ControlPointTableDocument& document,
                           const ChunkListener& on_chunk = nullptr,
                           const ReadListener& on_read = nullptr);

// The value of the first attribute of `pXMLNode` whose name equals `sAttName`,
// letter case ignored; the empty text when there is none. Never throws.
std::string GetNodeAttributeValueByAttName(const ControlPointElement& pXMLNode,
                                           std::string_view sAttName) noexcept;

}  // namespace quorvane

#endif  // QUORVANE_XML_CONTROL_POINT_READER_H_
