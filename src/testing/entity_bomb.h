#ifndef QUORVANE_TESTING_ENTITY_BOMB_H_
#define QUORVANE_TESTING_ENTITY_BOMB_H_

#include <string>

namespace quorvane {

// A DOCTYPE declaring lol0 to lol10, ten levels of ten references each:
// &lol10; stands for a billion copies of "lol" if expanded.
inline std::string BillionLaughsDeclarations() {
  std::string text = "<!DOCTYPE Export [\n<!ENTITY lol0 \"lol\">\n";
  for (int level = 1; level <= 10; ++level) {
    text += "<!ENTITY lol" + std::to_string(level) + " \"";
    for (int i = 0; i < 10; ++i) text += "&lol" + std::to_string(level - 1) + ";";
    text += "\">\n";
  }
  return text + "]>\n";
}

}  // namespace quorvane

#endif  // QUORVANE_TESTING_ENTITY_BOMB_H_
