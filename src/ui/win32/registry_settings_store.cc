/*
 * Keeps settings as UTF-16 strings under one subkey of the current user's registry and hands them
 * out as UTF-8. Each call reaches the key anew by its path, so no handle outlives a call. Failures
 * come back as an empty optional or false.
 */
#include "ui/win32/registry_settings_store.h"

#include <windows.h>

#include <iterator>
#include <utility>

#include "ui/win32/wide_text.h"

namespace quorvane {

RegistrySettingsStore::RegistrySettingsStore(std::wstring subkey) : subkey_(std::move(subkey)) {}

std::optional<std::string> RegistrySettingsStore::Read(std::string_view key) const {
  const std::wstring name = WideFromUtf8(key);
  DWORD bytes = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, subkey_.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr,
                   nullptr, &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The first call gave only the size, end null included: "abcd" gives 10 bytes, so 6 characters
  // here. The spare nulls are cut off below. A value that has outgrown the buffer by the second
  // call counts as not read.
  std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
  bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_CURRENT_USER, subkey_.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr,
                   value.data(), &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.resize(wcsnlen(value.c_str(), value.size()));
  return Utf8FromWide(value);
}

bool RegistrySettingsStore::Write(std::string_view key, std::string_view value) {
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, subkey_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &handle, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const std::wstring name = WideFromUtf8(key);
  const std::wstring text = WideFromUtf8(value);
  // A REG_SZ value's size is in bytes and includes the end null: "abc" is stored as 8 bytes.
  const LSTATUS set = RegSetValueExW(handle, name.c_str(), 0, REG_SZ,
                                     reinterpret_cast<const BYTE*>(text.c_str()),
                                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
  return set == ERROR_SUCCESS;
}

bool RegistrySettingsStore::CannotRead() const {
  HKEY handle = nullptr;
  const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, subkey_.c_str(), 0, KEY_READ, &handle);
  if (opened != ERROR_SUCCESS) return opened != ERROR_FILE_NOT_FOUND;  // none saved yet
  bool unreadable = false;
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    // Reset on each pass, since RegEnumValueW overwrites it with the length of the name it found.
    DWORD name_size = static_cast<DWORD>(std::size(name));
    DWORD type = 0;
    const LSTATUS got = RegEnumValueW(handle, index, name, &name_size, nullptr, &type, nullptr, nullptr);
    if (got == ERROR_NO_MORE_ITEMS) break;
    // A longer name is no value of ours; anything else that fails is.
    if (got == ERROR_MORE_DATA) continue;
    if (got != ERROR_SUCCESS || type != REG_SZ) {
      unreadable = true;
      break;
    }
  }
  RegCloseKey(handle);
  return unreadable;
}

}  // namespace quorvane
