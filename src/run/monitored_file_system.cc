/*
 * Wraps another file system so that the streams it opens report to one shared monitor. Opening,
 * reading, writing and completing first check for a cancel, which leaves as an exception before
 * the inner call is made. Byte counts are added after the inner call returns, so a write that
 * throws is not counted.
 */
#include "run/monitored_file_system.h"

#include <utility>

#include "generate/file_roles.h"

namespace quorvane {
namespace {

class MonitoredInput final : public InputFile {
 public:
  MonitoredInput(std::unique_ptr<InputFile> inner, RunMonitor& monitor, bool is_export)
      : inner_(std::move(inner)), monitor_(monitor), is_export_(is_export) {}

  int Read(char* buffer, std::size_t size, std::size_t& got) override {
    monitor_.ThrowIfCancelled();
    const int error = inner_->Read(buffer, size, got);
    // `got` is counted whatever `error` says, so the inner file must set it on failure too.
    if (is_export_) {
      monitor_.AddExportRead(got);
    } else {
      monitor_.AddExistingRead(got);
    }
    return error;
  }
  int Close() override { return inner_->Close(); }
  std::uint64_t SizeHint() const override { return inner_->SizeHint(); }

 private:
  std::unique_ptr<InputFile> inner_;
  RunMonitor& monitor_;
  const bool is_export_;
};

class MonitoredWriter final : public LineWriter {
 public:
  MonitoredWriter(std::unique_ptr<LineWriter> inner, RunMonitor& monitor)
      : inner_(std::move(inner)), monitor_(monitor) {}

  void WriteLine(std::string_view line) override {
    monitor_.ThrowIfCancelled();
    inner_->WriteLine(line);
    // The line comes without its ending, counted here as two bytes: 80 characters add 82.
    // WriteLines adds its size unchanged.
    monitor_.AddExistingCopied(line.size() + 2);
  }
  void WriteLines(std::string_view lines) override {
    monitor_.ThrowIfCancelled();
    inner_->WriteLines(lines);
    monitor_.AddExistingCopied(lines.size());
  }
  void Complete() override {
    monitor_.ThrowIfCancelled();
    inner_->Complete();
  }
  bool ReplacesSameFileAs(const LineWriter& other) const override {
    // Unwraps `other`, so that the inner writer is compared with an inner writer and not with this
    // wrapper.
    const auto* monitored = dynamic_cast<const MonitoredWriter*>(&other);
    return inner_->ReplacesSameFileAs(monitored != nullptr ? *monitored->inner_ : other);
  }
  // No cancel check from here on: RollBack must still work after a cancel, and a throw between
  // commits would interrupt the replacing.
  void PrepareCommit() override { inner_->PrepareCommit(); }
  void Commit() override { inner_->Commit(); }
  void RollBack() override { inner_->RollBack(); }
  void Confirm() noexcept override { inner_->Confirm(); }

 private:
  std::unique_ptr<LineWriter> inner_;
  RunMonitor& monitor_;
};

}  // namespace

std::unique_ptr<InputFile> MonitoredFileSystem::OpenForReading(const NamedFile& file,
                                                               InputKind kind, int& error) {
  monitor_.ThrowIfCancelled();
  std::unique_ptr<InputFile> inner = inner_.OpenForReading(file, kind, error);
  if (!inner) return nullptr;
  return std::make_unique<MonitoredInput>(std::move(inner), monitor_, file.role == kXmlExportRole);
}

std::unique_ptr<LineWriter> MonitoredFileSystem::OpenForWriting(const NamedFile& file) {
  monitor_.ThrowIfCancelled();
  monitor_.BeginWriting();
  return std::make_unique<MonitoredWriter>(inner_.OpenForWriting(file), monitor_);
}

}  // namespace quorvane
