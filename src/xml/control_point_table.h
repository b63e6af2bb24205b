#ifndef QUORVANE_XML_CONTROL_POINT_TABLE_H_
#define QUORVANE_XML_CONTROL_POINT_TABLE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/chunked_rows.h"

namespace quorvane {

// The values of a fixed list of attributes for every control point, in
// document order, one row per point: the compact form of an export that
// runs keep in memory.
class ControlPointTable : public ChunkedRows {
 public:
  // Requires at least one name, every name ASCII.
  explicit ControlPointTable(std::vector<std::string> attribute_names)
      : ChunkedRows(attribute_names.size()), names_(std::move(attribute_names)) {}

  const std::vector<std::string>& attribute_names() const noexcept { return names_; }

 private:
  std::vector<std::string> names_;
};

}  // namespace quorvane

#endif  // QUORVANE_XML_CONTROL_POINT_TABLE_H_
