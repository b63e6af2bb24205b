// Feeds arbitrary bytes to the control-point reader as an export file. It
// must never crash or hang, and its outcome must hang together: a failure
// text and no control points, or control points whose attribute lookups
// find their own attributes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_files.h"
#include "xml/control_point_reader.h"

using quorvane::fuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file = quorvane::fuzz::ProcessDirectory::Path() / "export.xml";
  quorvane::fuzz::WriteBytes(file, {reinterpret_cast<const char*>(data), size});

  const quorvane::ControlPointDocument document = quorvane::LoadControlPoints(file);
  if (!document.failure.empty()) {
    if (!document.control_points.empty()) Fail("control points returned with a failure");
    return 0;
  }
  for (const quorvane::ControlPointElement& element : document.control_points) {
    const auto& attributes = element.attributes;
    for (std::size_t i = 0; i < attributes.size(); ++i) {
      const std::string& name = attributes[i].first;
      if (name.empty()) Fail("an attribute without a name");
      // Looking a name up finds that attribute or an earlier one whose name
      // differs at most in letter case.
      const std::string found = quorvane::GetNodeAttributeValueByAttName(element, name);
      bool plausible = false;
      for (std::size_t j = 0; j <= i && !plausible; ++j) {
        plausible = attributes[j].first.size() == name.size() && attributes[j].second == found;
      }
      if (!plausible) Fail("looking up attribute '" + name + "' found a value from a later one");
    }
  }
  return 0;
}
