#include "generate/carried_fields.h"

#include <array>

#include "records/columns.h"
#include "records/number_format.h"

namespace quorvane {
namespace {

struct CarriedColumn {
  std::size_t start;
  std::string_view pattern;
  std::string_view name;  // in messages
};

constexpr std::array<CarriedColumn, kCarriedFieldCount> kCarriedColumns = {{
    {17, kUpToHundredthsPattern, "field 4"},
    {25, kUpToTenThousandthsPattern, "field 5"},
    {33, kNoPattern, "field 6"},
    {41, kWholePattern, "field 7"},
    {49, kWholePattern, "field 8"},
    {57, kHundredthsPattern, "field 9"},
    {65, kHundredthsPattern, "field 10"},
    {73, kNoPattern, "field 11"},
}};

}  // namespace

std::optional<Misfit> AppendCarriedFields(std::string& out, std::string_view line) {
  std::optional<Misfit> misfit;
  for (const CarriedColumn& column : kCarriedColumns) {
    const std::size_t start = out.size();
    AppendNormalizedField(out, Mid(line, column.start, kFieldWidth), column.pattern, kFieldWidth);
    const std::string_view field = std::string_view(out).substr(start);
    // Cut from one existing line, a field holds no line end: a lone CR in it
    // is the file's own byte and passes as it is.
    if (!misfit && field.size() > kFieldWidth) {
      misfit = Misfit{column.name, std::string(field), kFieldWidth};
    }
  }
  return misfit;
}

}  // namespace quorvane
