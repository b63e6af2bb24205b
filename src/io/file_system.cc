#include "io/file_system.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "errors/generation_error.h"
#include "io/atomic_file_writer.h"
#include "io/native_file.h"

namespace quorvane {
namespace {

int ErrnoOr(int fallback) { return errno != 0 ? errno : fallback; }

class NativeInputFile final : public InputFile {
 public:
  NativeInputFile(FilePtr file, std::uint64_t size) : file_(std::move(file)), size_(size) {}

  int Read(char* buffer, std::size_t size, std::size_t& got) override {
    got = 0;
    if (!file_) return EBADF;
    errno = 0;
    got = std::fread(buffer, 1, size, file_.get());
    if (got < size && std::ferror(file_.get())) return ErrnoOr(EIO);
    return 0;
  }

  int Close() override { return CloseChecked(std::move(file_)); }
  std::uint64_t SizeHint() const override { return size_; }

 private:
  FilePtr file_;
  std::uint64_t size_;
};

// 0, or why `path` is no regular file to read: checked before opening,
// since opening a pipe can wait for a writer.
int CheckBeforeOpening(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || status.type() == std::filesystem::file_type::not_found) return 0;
  if (std::filesystem::is_directory(status)) return EISDIR;
  return std::filesystem::is_regular_file(status) ? 0 : kErrorNotRegularFile;
}

class RealFileSystemImpl final : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenForReading(const NamedFile& file, int& error) override {
    error = CheckBeforeOpening(file.path);
    if (error != 0) return nullptr;
    FilePtr handle = OpenNativeFile(file.path, "rb");
    if (!handle) {
      error = ErrnoOr(EIO);
      return nullptr;
    }
    // The file may have been swapped for another kind since the look.
    error = CheckRegularFile(handle.get());
    if (error != 0) return nullptr;
    std::error_code size_error;
    const std::uintmax_t size = std::filesystem::file_size(file.path, size_error);
    return std::make_unique<NativeInputFile>(std::move(handle), size_error ? 0 : size);
  }
  std::unique_ptr<LineWriter> OpenForWriting(const NamedFile& file) override {
    return std::make_unique<AtomicFileWriter>(file);
  }
};

}  // namespace

FileSystem& RealFileSystem() {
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
