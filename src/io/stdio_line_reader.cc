/*
 * Reads a regular file through a 64 KiB buffer and hands out its lines without their LF or CR LF.
 * OpenStdioLineReader checks the file before and after opening it, then gives the handle to a
 * StdioLineReader, whose ReadLine calls Refill once the bytes from begin_ to end_ are used up. A
 * returned line is a view into buffer_ or pending_, so it holds only until the next ReadLine.
 */
#include "io/stdio_line_reader.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "io/native_file.h"
#include "errors/generation_error.h"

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
        // For "ab\r\n" size is 3, so begin_ moves 4 bytes, past the LF, before the CR is cut off.
        begin_ += size + 1;
        if (size != 0 && start[size - 1] == '\r') --size;
        line = std::string_view(start, size);
        return true;
      }
    }
    // The line runs past the buffer: it is gathered.
    pending_.clear();
    // Tells a last line without a newline from the end of the file: for "a\nb" the second call
    // gives "b" and true, the third false.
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
      // Tested on the gathered text, since a CR can end one piece and its LF begin the next.
      if (!pending_.empty() && pending_.back() == '\r') pending_.pop_back();
      line = pending_;
      return true;
    }
  }

  FileStamp Stamp() override {
    FileStamp stamp;
    if (!file_) throw FileError("read", name_, EBADF);
    if (const int error = StampOf(file_.get(), stamp); error != 0) {
      throw FileError("read", name_, error);
    }
    return stamp;
  }

  void Close() override {
    if (const int error = CloseChecked(std::move(file_)); error != 0) {
      throw FileError("close", name_, error);
    }
  }

 private:
  bool Refill() {
    if (!file_) return false;
    // Cleared so that a stale errno is not reported; if fread sets none, EIO is used.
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

}  // namespace

std::unique_ptr<LineReader> OpenStdioLineReader(const NamedFile& file) {
  // Checked before opening, since opening a pipe can wait for a writer.
  RefuseIfNotRegular(file);
  FilePtr handle = OpenNativeFile(file.path, "rb");
  if (!handle) throw FileError("open", file, ErrnoOr(EIO));
  FileStamp stamp;
  if (const int stamp_error = StampOf(handle.get(), stamp); stamp_error != 0) {
    throw FileError("open", file, stamp_error);
  }
  // Asked again of the open handle, as the path may name another file by now.
  if (!stamp.regular) throw FileError("open", file, kErrorNotRegularFile);
  return std::make_unique<StdioLineReader>(std::move(handle), file);
}

}  // namespace quorvane
