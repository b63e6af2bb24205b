#ifndef QUORVANE_UI_WIN32_REGISTRY_SETTINGS_STORE_H_
#define QUORVANE_UI_WIN32_REGISTRY_SETTINGS_STORE_H_

#include <string>

#include "ui/window_model.h"

namespace quorvane {

// The user's settings as string values of one registry key under
// HKEY_CURRENT_USER (by default HKEY_CURRENT_USER\Software\Quorvane\Quorvane).
class RegistrySettingsStore : public SettingsStore {
 public:
  explicit RegistrySettingsStore(std::wstring subkey = L"Software\\Quorvane\\Quorvane");

  std::optional<std::string> Read(std::string_view key) const override;
  bool Write(std::string_view key, std::string_view value) override;
  // True when the key exists but cannot be opened for reading, or holds a
  // value that is not a string.
  bool CannotRead() const override;

 private:
  std::wstring subkey_;
};

}  // namespace quorvane

#endif  // QUORVANE_UI_WIN32_REGISTRY_SETTINGS_STORE_H_
