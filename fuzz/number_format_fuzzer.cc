// Cross-checks NormalizeField, for every pattern the records use, against a
// slow formulation that writes the value out in full decimal and rounds on
// that digit string. Input: one byte choosing the pattern, then the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_files.h"
#include "records/number_format.h"
#include "testing/slow_number_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace slow = quorvane::slow_format;
  if (size == 0 || size > slow::kSlowFormatMaxText + 1) return 0;
  // '0' to '6' choose the cases in order, so corpus files stay readable.
  const slow::Case& format = slow::kCases[static_cast<std::uint8_t>(data[0] - '0') % slow::kCases.size()];
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::string expected = slow::Normalize(text, format);
  const std::string actual = quorvane::NormalizeField(text, format.pattern, format.width);
  if (actual != expected) {
    quorvane::fuzz::Fail("NormalizeField(\"" + std::string(text) + "\", \"" +
                         std::string(format.pattern) + "\", " + std::to_string(format.width) +
                         ") gave \"" + actual + "\", expected \"" + expected + "\"");
  }
  return 0;
}
