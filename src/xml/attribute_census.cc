#include "xml/attribute_census.h"

#include <algorithm>
#include <cstring>

namespace quorvane {
namespace {

std::uint64_t EqualsIn(std::string_view text) noexcept {
  return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '='));
}

// The comparisons a start tag of `attributes` attributes costs.
std::uint64_t Comparisons(std::uint64_t attributes) noexcept {
  return attributes * attributes / 2;
}

// A stretch this long or shorter holds at most a few hundred attributes,
// which cost the parser about as much per byte as the budget allows.
constexpr std::uint64_t kShortStretch = 1024;

}  // namespace

AttributeCensus::AttributeCensus(ExportCharset charset) noexcept : charset_(charset) {}

bool AttributeCensus::Take(std::string_view bytes) noexcept {
  if (refused_) return false;
  bytes_taken_ += bytes.size();
  const bool utf16 = charset_ == ExportCharset::kUtf16LittleEndian ||
                     charset_ == ExportCharset::kUtf16BigEndian;
  if (utf16) {
    TakeUtf16(bytes);
  } else {
    TakeBytes(bytes);
  }
  refused_ = !WithinBudget();
  return !refused_;
}

// Only long stretches are costed: a short one cannot cost much, and so the
// outcome does not depend on where reads split the document.
bool AttributeCensus::WithinBudget() const noexcept {
  const std::uint64_t cost = committed_ + (run_length_ > kShortStretch ? Comparisons(run_equals_) : 0);
  return cost <= kFloorComparisons + kComparisonsPerByte * bytes_taken_;
}

void AttributeCensus::EndStretch() noexcept {
  if (run_length_ > kShortStretch) committed_ += Comparisons(run_equals_);
  run_length_ = 0;
  run_equals_ = 0;
}

// In the encodings that share ASCII's bytes, '<' and '=' are single bytes
// that no other character contains. The usual tag costs one search for the
// next '<': only the '=' of long stretches, and of those a read splits,
// are counted.
bool AttributeCensus::TakeBytes(std::string_view bytes) noexcept {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  while (at != end) {
    const auto* open = static_cast<const char*>(std::memchr(at, '<', static_cast<std::size_t>(end - at)));
    const char* const stop = open != nullptr ? open : end;
    const auto length = static_cast<std::uint64_t>(stop - at);
    if (run_length_ != 0 || open == nullptr || length > kShortStretch) {
      run_equals_ += EqualsIn(std::string_view(at, static_cast<std::size_t>(length)));
    }
    run_length_ += length;
    if (open == nullptr) break;
    EndStretch();
    at = open + 1;
  }
  return true;
}

bool AttributeCensus::TakeUtf16(std::string_view bytes) noexcept {
  const bool big_endian = charset_ == ExportCharset::kUtf16BigEndian;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (pending_byte_ < 0) {
      pending_byte_ = byte;
      continue;
    }
    const unsigned first = static_cast<unsigned>(pending_byte_);
    const unsigned unit = big_endian ? (first << 8) | byte : (static_cast<unsigned>(byte) << 8) | first;
    pending_byte_ = -1;
    if (unit == '<') {
      EndStretch();
    } else {
      ++run_length_;
      if (unit == '=') ++run_equals_;
    }
  }
  return true;
}

bool WithinEntityAttributeLimit(std::string_view text) noexcept {
  std::uint64_t equals = 0;
  for (const char c : text) {
    if (c == '<') {
      equals = 0;
    } else if (c == '=' && ++equals > kMostEntityAttributes) {
      return false;
    }
  }
  return true;
}

}  // namespace quorvane
