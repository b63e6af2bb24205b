#include "io/file_system.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "io/native_file.h"
#include "records/generation_error.h"

namespace quorvane {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;

int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

class StdioLineReader final : public LineReader {
 public:
  StdioLineReader(FilePtr file, NamedFile name)
      : file_(std::move(file)), name_(std::move(name)), buffer_(kBufferSize) {}

  bool ReadLine(std::string_view& line) override {
    // Most lines lie whole in the buffer and are handed out in place.
    const char* start = buffer_.data() + begin_;
    if (begin_ < end_) {
      if (const void* newline = std::memchr(start, '\n', end_ - begin_)) {
        std::size_t size = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
        begin_ += size + 1;
        if (size != 0 && start[size - 1] == '\r') --size;
        line = std::string_view(start, size);
        return true;
      }
    }
    // The line runs past the buffer: it is gathered.
    pending_.clear();
    bool any_byte = false;
    for (;;) {
      if (begin_ == end_ && !Refill()) {
        line = pending_;
        return any_byte;
      }
      any_byte = true;
      start = buffer_.data() + begin_;
      const char* stop = buffer_.data() + end_;
      const char* newline = static_cast<const char*>(std::memchr(start, '\n', stop - start));
      if (newline == nullptr) {
        pending_.append(start, stop);
        begin_ = end_;
        continue;
      }
      pending_.append(start, newline);
      begin_ += static_cast<std::size_t>(newline - start) + 1;
      if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
      line = pending_;
      return true;
    }
  }

  void Close() override {
    if (const int error = CloseChecked(std::move(file_)); error != 0) {
      throw FileError("close", name_, error);
    }
  }

 private:
  bool Refill() {
    if (!file_) return false;
    errno = 0;
    const std::size_t count = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
    if (count == 0 && std::ferror(file_.get())) throw FileError("read", name_, ErrnoOr(EIO));
    begin_ = 0;
    end_ = count;
    return count != 0;
  }

  FilePtr file_;
  NamedFile name_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::string pending_;  // a line that ran past the buffer
};

// Lines are gathered in a buffer of its own and handed to the stream in
// large blocks, sparing the stream's per-call work on every short line.
class StdioLineWriter final : public LineWriter {
 public:
  StdioLineWriter(FilePtr file, NamedFile name) : file_(std::move(file)), name_(std::move(name)) {
    std::setvbuf(file_.get(), nullptr, _IONBF, 0);
    buffer_.reserve(kBufferSize);
  }

  ~StdioLineWriter() override {
    // Keeps what was written so far; a failure here has no one to tell.
    if (file_ && !buffer_.empty()) std::fwrite(buffer_.data(), 1, buffer_.size(), file_.get());
  }

  void WriteLine(std::string_view line) override {
    if (!file_) throw FileError("write", name_, EBADF);
    buffer_ += line;
    buffer_ += "\r\n";
    if (buffer_.size() >= kBufferSize) Flush();
  }

  void WriteLines(std::string_view lines) override {
    if (!file_) throw FileError("write", name_, EBADF);
    buffer_ += lines;
    if (buffer_.size() >= kBufferSize) Flush();
  }

  void Close() override {
    if (file_) Flush();
    if (const int error = CloseChecked(std::move(file_)); error != 0) {
      throw FileError("write", name_, error);
    }
  }

 private:
  void Flush() {
    errno = 0;
    const std::size_t size = buffer_.size();
    const std::size_t written = std::fwrite(buffer_.data(), 1, size, file_.get());
    buffer_.clear();
    if (written != size) throw FileError("write", name_, ErrnoOr(EIO));
  }

  std::string buffer_;
  FilePtr file_;
  NamedFile name_;
};

class StdioFileSystem final : public FileSystem {
 public:
  std::unique_ptr<LineReader> OpenForReading(const NamedFile& file) override {
    FilePtr handle = OpenNativeFile(file.path, "rb");
    if (!handle) throw FileError("open", file, ErrnoOr(EIO));
    return std::make_unique<StdioLineReader>(std::move(handle), file);
  }

  std::unique_ptr<LineWriter> OpenForWriting(const NamedFile& file) override {
    FilePtr handle = OpenNativeFile(file.path, "wb");
    if (!handle) throw FileError("open", file, ErrnoOr(EIO));
    return std::make_unique<StdioLineWriter>(std::move(handle), file);
  }
};

}  // namespace

FileSystem& RealFileSystem() {
  static StdioFileSystem file_system;
  return file_system;
}

GenerationError FileError(std::string_view action, const NamedFile& file, int error_number) {
  return GenerationError(kErrorFileSystem,
                         ErrorDescription("Cannot " + std::string(action) + " the " +
                                          std::string(file.role) + " '")
                             .Path(file.path)
                             .Text("': " + SystemErrorText(error_number)));
}

}  // namespace quorvane
