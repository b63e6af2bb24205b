#include "run/monitored_file_system.h"

#include <cstdint>
#include <utility>

namespace quorvane {
namespace {

// A line end is one or two bytes; two is close enough for a progress bar.
constexpr std::uint64_t kLineEndBytes = 2;

class MonitoredReader : public LineReader {
 public:
  MonitoredReader(std::unique_ptr<LineReader> inner, RunMonitor& monitor, bool copying)
      : inner_(std::move(inner)), monitor_(monitor), copying_(copying) {}

  bool ReadLine(std::string_view& line) override {
    monitor_.ThrowIfCancelled();
    if (!inner_->ReadLine(line)) return false;
    const std::uint64_t bytes = line.size() + kLineEndBytes;
    if (copying_) {
      monitor_.AddExistingCopied(bytes);
    } else {
      monitor_.AddExistingRead(bytes);
    }
    return true;
  }
  FileStamp Stamp() override { return inner_->Stamp(); }
  void Close() override { inner_->Close(); }

 private:
  std::unique_ptr<LineReader> inner_;
  RunMonitor& monitor_;
  const bool copying_;
};

class MonitoredWriter : public LineWriter {
 public:
  MonitoredWriter(std::unique_ptr<LineWriter> inner, RunMonitor& monitor)
      : inner_(std::move(inner)), monitor_(monitor) {}

  void WriteLine(std::string_view line) override {
    monitor_.ThrowIfCancelled();
    inner_->WriteLine(line);
  }
  void WriteLines(std::string_view lines) override {
    monitor_.ThrowIfCancelled();
    inner_->WriteLines(lines);
  }
  void Commit() override {
    monitor_.BeginReplacing();
    inner_->Commit();
  }

 private:
  std::unique_ptr<LineWriter> inner_;
  RunMonitor& monitor_;
};

}  // namespace

std::unique_ptr<LineReader> MonitoredFileSystem::OpenForReading(const NamedFile& file) {
  monitor_.ThrowIfCancelled();
  return std::make_unique<MonitoredReader>(inner_.OpenForReading(file), monitor_,
                                           writing_.load());
}

std::unique_ptr<LineWriter> MonitoredFileSystem::OpenForWriting(const NamedFile& file) {
  monitor_.ThrowIfCancelled();
  writing_.store(true);
  monitor_.BeginWriting();
  return std::make_unique<MonitoredWriter>(inner_.OpenForWriting(file), monitor_);
}

}  // namespace quorvane
