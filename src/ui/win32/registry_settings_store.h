#ifndef QUORVANE_UI_WIN32_REGISTRY_SETTINGS_STORE_H_
#define QUORVANE_UI_WIN32_REGISTRY_SETTINGS_STORE_H_

#include <string>

#include "ui/window_model.h"

namespace quorvane {

// The user's settings as string values of one registry key under
// HKEY_CURRENT_USER. A value that cannot be read counts as never saved; a
// failed write is ignored, since remembering paths is a convenience.
class RegistrySettingsStore : public SettingsStore {
 public:
  explicit RegistrySettingsStore(std::wstring subkey = L"Software\\Quorvane\\Quorvane");

  std::optional<std::string> Read(std::string_view key) const override;
  void Write(std::string_view key, std::string_view value) override;

 private:
  std::wstring subkey_;
};

}  // namespace quorvane

#endif  // QUORVANE_UI_WIN32_REGISTRY_SETTINGS_STORE_H_
