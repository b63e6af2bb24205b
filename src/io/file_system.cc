#include "io/file_system.h"

#include <cerrno>
#include <system_error>

#include "io/atomic_file_writer.h"
#include "io/native_file.h"
#include "io/stdio_line_reader.h"
#include "errors/generation_error.h"

namespace quorvane {
namespace {

class RealFileSystemImpl final : public FileSystem {
 public:
  std::unique_ptr<LineReader> OpenForReading(const NamedFile& file) override {
    return OpenStdioLineReader(file);
  }
  std::unique_ptr<LineWriter> OpenForWriting(const NamedFile& file) override {
    return std::make_unique<AtomicFileWriter>(file);
  }
};

}  // namespace

void RefuseIfNotRegular(const NamedFile& file) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file.path, error);
  if (error || status.type() == std::filesystem::file_type::not_found) return;
  if (std::filesystem::is_directory(status)) throw FileError("open", file, EISDIR);
  if (!std::filesystem::is_regular_file(status)) throw FileError("open", file, kErrorNotRegularFile);
}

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
                             .Text("': " + std::string(reason)));
}

}  // namespace quorvane
