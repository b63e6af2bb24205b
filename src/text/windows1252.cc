/*
 * Folds a copy byte by byte, so length and positions stay.
 */
#include "text/windows1252.h"

namespace quorvane {

std::string UpperCase1252(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperCase1252(c);
  return upper;
}

}  // namespace quorvane
