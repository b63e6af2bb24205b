/*
 * Converts between UTF-8 and UTF-16 in two passes, one to measure and one to fill.
 */
#include "ui/win32/wide_text.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace quorvane {
namespace {

int CheckedLength(std::size_t size) {
  // Windows takes lengths as int; a longer text throws instead of being cut.
  if (size > static_cast<std::size_t>(INT_MAX)) throw std::length_error("text too long");
  return static_cast<int>(size);
}

}  // namespace

std::wstring WideFromUtf8(std::string_view utf8) {
  // The system call treats a length of 0 as an error.
  if (utf8.empty()) return {};
  const int length = CheckedLength(utf8.size());
  const int wide_length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), wide_length);
  return wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = CheckedLength(wide.size());
  // Counts bytes, not characters: "€" is one wide character but three bytes. No end null is
  // counted.
  const int utf8_length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(utf8_length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), utf8_length, nullptr, nullptr);
  return utf8;
}

}  // namespace quorvane
