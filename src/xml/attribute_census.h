#ifndef QUORVANE_XML_ATTRIBUTE_CENSUS_H_
#define QUORVANE_XML_ATTRIBUTE_CENSUS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "xml/export_encoding.h"

namespace quorvane {

// The parser checks each attribute of a start tag against every one before
// it, so a start tag with a attributes costs it a * a / 2 comparisons: an
// element with a million attributes took minutes. A start tag's attributes
// all lie between its '<' and the next '<' of the document (an attribute
// value may not hold one), so the '=' signs in that stretch bound their
// number. The census looks at every stretch before the parser does and
// refuses the document once the comparisons its tags could cost pass the
// attribute budget: kFloorComparisons plus kComparisonsPerByte for each
// byte taken. Real exports, a few dozen attributes to an element, use a
// small part of it; one element of 40,000 attributes is within it.
class AttributeCensus {
 public:
  static constexpr std::uint64_t kFloorComparisons = std::uint64_t{1} << 30;
  static constexpr std::uint64_t kComparisonsPerByte = 32;

  // For a document in `charset` (without its byte-order mark).
  explicit AttributeCensus(ExportCharset charset) noexcept;

  // Takes the document's next bytes, in order. Returns false, from then on,
  // once the stretches taken so far could cost more than the budget.
  bool Take(std::string_view bytes) noexcept;

 private:
  bool TakeBytes(std::string_view bytes) noexcept;
  bool TakeUtf16(std::string_view bytes) noexcept;
  // Ends the stretch under way at a '<'.
  void EndStretch() noexcept;
  bool WithinBudget() const noexcept;

  ExportCharset charset_;
  std::uint64_t bytes_taken_ = 0;
  std::uint64_t committed_ = 0;  // comparisons of the stretches ended
  std::uint64_t run_length_ = 0;  // characters of the stretch under way
  std::uint64_t run_equals_ = 0;  // '=' in it, counted once it is long
  bool refused_ = false;
  int pending_byte_ = -1;  // a UTF-16 unit's first byte, when a read split it
};

// Whether the entity text `text` (UTF-8, as the parser holds it) has no
// stretch between two '<' with more than kMostEntityAttributes '=' signs: the
// parser reads its start tags anew at each reference, beyond the census.
inline constexpr std::size_t kMostEntityAttributes = 1000;
bool WithinEntityAttributeLimit(std::string_view text) noexcept;

}  // namespace quorvane

#endif  // QUORVANE_XML_ATTRIBUTE_CENSUS_H_
