#include "io/line_reader.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "errors/generation_error.h"

namespace quorvane {
namespace {

constexpr std::size_t kBufferSize = 1 << 16;

}  // namespace

LineReader::LineReader(FileSystem& file_system, NamedFile file) : file_(std::move(file)) {
  int error = 0;
  input_ = file_system.OpenForReading(file_, InputKind::kRegularFile, error);
  if (!input_) throw FileError("open", file_, error != 0 ? error : EIO);
  buffer_.resize(kBufferSize);
}

bool LineReader::ReadLine(std::string_view& line) {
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
  return got != 0;
}

}  // namespace quorvane
