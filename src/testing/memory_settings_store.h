#ifndef QUORVANE_TESTING_MEMORY_SETTINGS_STORE_H_
#define QUORVANE_TESTING_MEMORY_SETTINGS_STORE_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/window_model.h"

namespace quorvane {

// Settings kept in memory, shared with the test that made them, so that a
// window's tests never touch the user's own. A test may have them fail to be
// read (every Read then answers nothing) or written.
class MemorySettingsStore : public SettingsStore {
 public:
  using Values = std::map<std::string, std::string>;
  explicit MemorySettingsStore(std::shared_ptr<Values> values = std::make_shared<Values>())
      : values_(std::move(values)) {}

  std::optional<std::string> Read(std::string_view key) const override {
    if (cannot_read) return std::nullopt;
    const auto found = values_->find(std::string(key));
    if (found == values_->end()) return std::nullopt;
    return found->second;
  }
  bool Write(std::string_view key, std::string_view value) override {
    if (cannot_write) return false;
    (*values_)[std::string(key)] = std::string(value);
    return true;
  }
  bool CannotRead() const override { return cannot_read; }
  WriteFailure LastWriteFailure() const override { return write_failure; }

  const Values& values() const { return *values_; }

  bool cannot_read = false;
  bool cannot_write = false;
  WriteFailure write_failure;  // what a failed Write tells

 private:
  std::shared_ptr<Values> values_;
};

}  // namespace quorvane

#endif  // QUORVANE_TESTING_MEMORY_SETTINGS_STORE_H_
