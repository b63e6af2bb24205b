/*
 * Gives the program its real file access, reading through C stdio and handing writes to an
 * AtomicFileWriter. Opening for reading checks the kind of file at the path, opens it, checks the
 * open handle again and stamps a regular file. The reader holds that stamp and compares it with a
 * fresh one when a read first gets nothing, so a caller that stops earlier never learns of a
 * change. Read failures come back as numbers, which FileError can word as an error for its caller
 * to throw.
 */
#include "io/file_system.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>

#include "errors/generation_error.h"
#include "io/atomic_file_writer.h"
#include "io/native_file.h"

namespace quorvane {
namespace {

int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

class NativeInputFile final : public InputFile {
 public:
  // `stamp` is the regular file's as opened; none for a stream.
  NativeInputFile(FilePtr file, std::optional<FileStamp> stamp)
      : file_(std::move(file)), size_(stamp ? stamp->size : 0), stamp_(stamp) {}

  int Read(char* buffer, std::size_t size, std::size_t& got) override {
    got = 0;
    if (!file_) return EBADF;
    // Cleared so that a failure which sets no errno is reported as EIO and not as some earlier
    // call's error.
    errno = 0;
    got = std::fread(buffer, 1, size, file_.get());
    if (got < size && std::ferror(file_.get())) return ErrnoOr(EIO);
    // A short read still returns 0 with its bytes; the check waits for the next read, which gets
    // none. A request for 0 bytes also gets none but does not show the end.
    if (got == 0 && size != 0 && stamp_) return CheckUnchanged();
    return 0;
  }

  int Close() override { return CloseChecked(std::move(file_)); }
  std::uint64_t SizeHint() const override { return size_; }

 private:
  // Every byte has been read: they are one version of the file only if
  // nothing wrote to it (or replaced it) meanwhile. Checked once, at the
  // first end reached.
  int CheckUnchanged() {
    FileStamp now;
    const int error = StampOpenFile(file_.get(), now);
    // Compared before the reset empties the stamp; the result counts only when stamping succeeded.
    const bool unchanged = now == *stamp_;
    stamp_.reset();
    if (error != 0) return error;
    return unchanged ? 0 : kErrorChangedWhileRead;
  }

  FilePtr file_;
  std::uint64_t size_;
  std::optional<FileStamp> stamp_;
};

class RealFileSystemImpl final : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenForReading(const NamedFile& file, InputKind kind,
                                            int& error) override {
    // Checked before opening, since opening a pipe can wait for a writer.
    error = CheckRegularFileIfPresent(file.path);
    // A pipe passes here for a stream, while a folder's EISDIR stays an error.
    if (error == kErrorNotRegularFile && kind == InputKind::kStream) error = 0;
    if (error != 0) return nullptr;
    FilePtr handle = OpenNativeFile(file.path, "rb");
    if (!handle) {
      error = ErrnoOr(EIO);
      return nullptr;
    }
    // The file may have been swapped for another kind since the look.
    error = CheckRegularFile(handle.get());
    // Stays empty for a pipe, which makes the size hint 0 and turns the change check off.
    std::optional<FileStamp> stamp;
    if (error == 0) {
      stamp.emplace();
      error = StampOpenFile(handle.get(), *stamp);
    } else if (error == kErrorNotRegularFile && kind == InputKind::kStream) {
      error = 0;
    }
    if (error != 0) return nullptr;
    return std::make_unique<NativeInputFile>(std::move(handle), stamp);
  }
  std::unique_ptr<LineWriter> OpenForWriting(const NamedFile& file) override {
    return std::make_unique<AtomicFileWriter>(file);
  }
};

}  // namespace

int CheckRegularFileIfPresent(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || status.type() == std::filesystem::file_type::not_found) return 0;
  if (std::filesystem::is_directory(status)) return EISDIR;
  return std::filesystem::is_regular_file(status) ? 0 : kErrorNotRegularFile;
}

FileSystem& RealFileSystem() {
  // Built on the first call; later calls return the same object.
  static RealFileSystemImpl file_system;
  return file_system;
}

GenerationError FileError(std::string_view action, const NamedFile& file, int error_number) {
  return FileError(action, file, SystemErrorText(error_number));
}

GenerationError FileError(std::string_view action, const NamedFile& file, std::string_view reason) {
  return GenerationError(kErrorFileSystem,
                         ErrorDescription("Cannot " + std::string(action) + " the " +
                                          std::string(file.role) + " '")
                             .Path(file.path)
                             .Text("': " + std::string(reason)))
      .WithFile(file.role, file.path);
}

}  // namespace quorvane
