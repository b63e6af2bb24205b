#ifndef QUORVANE_UI_QT_SETTINGS_STORE_H_
#define QUORVANE_UI_QT_SETTINGS_STORE_H_

#include <memory>

#include <QSettings>

#include "ui/window_model.h"

namespace quorvane {

// The user's settings as Qt keeps them for this program: a file under the
// user's configuration folder, or the registry on Windows. Failures are
// those QSettings::status() reports; QSettings gives no reason, so the
// reason is what the system answers when the file is opened to write.
class QtSettingsStore : public SettingsStore {
 public:
  // Uses `settings`, or the application's own user settings when null.
  explicit QtSettingsStore(std::unique_ptr<QSettings> settings = nullptr);

  std::optional<std::string> Read(std::string_view key) const override;
  bool Write(std::string_view key, std::string_view value) override;
  bool CannotRead() const override;
  // The settings file, and the system's reason it cannot be written.
  WriteFailure LastWriteFailure() const override;

 private:
  std::unique_ptr<QSettings> settings_;
  bool cannot_read_;
};

}  // namespace quorvane

#endif  // QUORVANE_UI_QT_SETTINGS_STORE_H_
