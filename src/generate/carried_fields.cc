#include "generate/carried_fields.h"

#include <array>
#include <cstring>
#include <string>

#include "records/columns.h"
#include "records/number_format.h"

namespace quorvane {
namespace {

struct CarriedColumn {
  std::size_t start;
  FieldFormat format;
  std::string_view name;  // in messages
};

constexpr std::array<CarriedColumn, kCarriedFieldCount> kCarriedColumns = {{
    {17, FieldFormat(kUpToHundredthsPattern, kFieldWidth), "field 4"},
    {25, FieldFormat(kUpToTenThousandthsPattern, kFieldWidth), "field 5"},
    {33, FieldFormat(kNoPattern, kFieldWidth), "field 6"},
    {41, FieldFormat(kWholePattern, kFieldWidth), "field 7"},
    {49, FieldFormat(kWholePattern, kFieldWidth), "field 8"},
    {57, FieldFormat(kHundredthsPattern, kFieldWidth), "field 9"},
    {65, FieldFormat(kHundredthsPattern, kFieldWidth), "field 10"},
    {73, FieldFormat(kNoPattern, kFieldWidth), "field 11"},
}};

}  // namespace

std::optional<Misfit> WriteCarriedFields(std::string_view line, CarriedFields& fields) {
  std::optional<Misfit> misfit;
  char* columns = fields.data();
  for (const CarriedColumn& column : kCarriedColumns) {
    const std::string_view value = Mid(line, column.start, kFieldWidth);
    // Cut from one existing line, a field holds no line end: a lone CR in it
    // is the file's own byte and passes as it is.
    if (!column.format.WriteColumns(value, columns)) {
      std::memset(columns, ' ', kFieldWidth);
      if (!misfit) {
        std::string made;
        column.format.Append(made, value);
        misfit = Misfit{column.name, std::move(made), kFieldWidth};
      }
    }
    columns += kFieldWidth;
  }
  return misfit;
}

}  // namespace quorvane
