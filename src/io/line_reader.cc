#include "io/line_reader.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "errors/generation_error.h"

namespace quorvane {
namespace {

// Large reads: one system call per mebibyte of a file.
constexpr std::size_t kBufferSize = 1 << 20;

}  // namespace

LineReader::LineReader(FileSystem& file_system, NamedFile file) : file_(std::move(file)) {
  int error = 0;
  input_ = file_system.OpenForReading(file_, InputKind::kRegularFile, error);
  if (!input_) throw FileError("open", file_, error != 0 ? error : EIO);
  buffer_.resize(kBufferSize);
}

bool LineReader::ReadLine(std::string_view& line, std::string& store) {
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
  // The line runs past the buffer: it is gathered. It may run to the end of
  // the file, so room for all that is left is made before it grows: a line
  // of gigabytes is then never copied as it grows, nor held twice.
  const std::size_t line_at = store.size();
  const std::uint64_t size_hint = SizeHint();
  if (size_hint > bytes_read_) {
    const std::uint64_t left = size_hint - bytes_read_ + (end_ - begin_) + 2;
    if (left < store.max_size() - line_at) store.reserve(line_at + static_cast<std::size_t>(left));
  }
  bool any_byte = false;
  for (;;) {
    if (begin_ == end_ && !Refill()) {
      line = std::string_view(store).substr(line_at);
      return any_byte;
    }
    any_byte = true;
    start = buffer_.data() + begin_;
    const char* stop = buffer_.data() + end_;
    const char* newline = static_cast<const char*>(std::memchr(start, '\n', stop - start));
    if (newline == nullptr) {
      store.append(start, stop);
      begin_ = end_;
      continue;
    }
    store.append(start, newline);
    begin_ += static_cast<std::size_t>(newline - start) + 1;
    if (store.size() > line_at && store.back() == '\r') store.pop_back();
    line = std::string_view(store).substr(line_at);
    return true;
  }
}

void LineReader::Close() {
  if (!input_) return;
  const int error = input_->Close();
  input_.reset();
  if (error != 0) throw FileError("close", file_, error);
}

bool LineReader::Refill() {
  if (!input_) throw FileError("read", file_, EBADF);
  std::size_t got = 0;
  if (const int error = input_->Read(buffer_.data(), buffer_.size(), got); error != 0) {
    throw FileError("read", file_, error);
  }
  begin_ = 0;
  end_ = got;
  bytes_read_ += got;
  return got != 0;
}

}  // namespace quorvane
