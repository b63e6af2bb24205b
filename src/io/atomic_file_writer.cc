#include "io/atomic_file_writer.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include "records/generation_error.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBufferSize = 1 << 16;
constexpr int kMostLinks = 40;  // as POSIX systems allow; also ends a loop

// The file that writing to `file` would reach, links followed, even a last
// link whose target does not exist yet. Refuses what is not a regular file.
fs::path WriteTarget(const NamedFile& file) {
  // A temporary file beside a path without a file name would land in the
  // working folder or the named folder, and could never replace it.
  if (file.path.empty()) throw FileError("open", file, ENOENT);
  if (!file.path.has_filename()) throw FileError("open", file, EISDIR);
  fs::path path = file.path;
  for (int link = 0;; ++link) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (!fs::is_symlink(status)) {
      if (fs::is_directory(status)) throw FileError("open", file, EISDIR);
      if (fs::exists(status) && !fs::is_regular_file(status)) {
        throw FileError("open", file, kNotRegularFileReason);
      }
      return path;
    }
    if (link == kMostLinks) throw FileError("open", file, ELOOP);
    const fs::path target = fs::read_symlink(path, error);
    if (error) throw FileError("open", file, error.value());
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(NamedFile file)
    : file_(std::move(file)), target_(WriteTarget(file_)) {
  stream_ = CreateTemporaryBeside(target_, temporary_);
  if (!stream_) throw FileError("open", file_, errno != 0 ? errno : EIO);
  registered_ = RegisterTemporaryFile(temporary_);
  std::setvbuf(stream_.get(), nullptr, _IONBF, 0);
  buffer_.reserve(kBufferSize);
  std::error_code error;
  const fs::file_status replaced = fs::status(target_, error);
  if (!error && fs::is_regular_file(replaced)) {
    fs::permissions(temporary_, replaced.permissions(), fs::perm_options::replace, error);
    if (error) throw FileError("open", file_, error.value());
  }
}

AtomicFileWriter::~AtomicFileWriter() {
  stream_.reset();
  if (!committed_ && !temporary_.empty()) DiscardTemporaryFile(temporary_);
  if (registered_) UnregisterTemporaryFile(temporary_);
}

void AtomicFileWriter::WriteLine(std::string_view line) {
  if (!stream_) throw FileError("write", file_, EBADF);
  buffer_ += line;
  buffer_ += "\r\n";
  if (buffer_.size() >= kBufferSize) Flush();
}

void AtomicFileWriter::WriteLines(std::string_view lines) {
  if (!stream_) throw FileError("write", file_, EBADF);
  buffer_ += lines;
  if (buffer_.size() >= kBufferSize) Flush();
}

void AtomicFileWriter::Commit() {
  if (!stream_) throw FileError("write", file_, EBADF);
  Flush();
  Sync();
  CloseTemporary();
  Rename();
  committed_ = true;
}

void AtomicFileWriter::Flush() {
  errno = 0;
  const std::size_t size = buffer_.size();
  const std::size_t written = std::fwrite(buffer_.data(), 1, size, stream_.get());
  buffer_.clear();
  if (written != size) throw FileError("write", file_, errno != 0 ? errno : EIO);
}

void AtomicFileWriter::Sync() {
  if (const int error = SyncToDisk(stream_.get()); error != 0) throw FileError("write", file_, error);
}

void AtomicFileWriter::CloseTemporary() {
  if (const int error = CloseChecked(std::move(stream_)); error != 0) {
    throw FileError("write", file_, error);
  }
}

void AtomicFileWriter::Rename() {
  if (const int error = MoveOverTarget(temporary_, target_); error != 0) {
    throw FileError("replace", file_, error);
  }
}

}  // namespace quorvane
