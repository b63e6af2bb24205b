#ifndef QUORVANE_IO_FILE_SYSTEM_H_
#define QUORVANE_IO_FILE_SYSTEM_H_

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace quorvane {

// A file together with the role it plays in a run ("existing .DAT file"),
// so that every error names both.
struct NamedFile {
  std::filesystem::path path;
  std::string_view role;
};

// Reads a text file line by line, in binary mode.
class LineReader {
 public:
  virtual ~LineReader() = default;
  // Sets `line` to the next line without its line end (CR LF or LF; a lone
  // CR stays in the line). The view lasts until the next call. A last line
  // without a line end still counts; an empty file has no lines. Returns
  // false at the end. Throws GenerationError on a read error.
  virtual bool ReadLine(std::string_view& line) = 0;
  // Throws GenerationError when closing fails.
  virtual void Close() = 0;
};

// Writes a text file line by line, in binary mode.
class LineWriter {
 public:
  virtual ~LineWriter() = default;
  // Writes `line` and CR LF. Throws GenerationError on failure.
  virtual void WriteLine(std::string_view line) = 0;
  // Writes `lines` as they are: whole lines, each with its CR LF.
  virtual void WriteLines(std::string_view lines) = 0;
  // Flushes and closes; throws GenerationError on failure. A writer
  // destroyed without Close keeps what was written so far.
  virtual void Close() = 0;
};

// The generators reach files only through this interface, so tests can put
// failing or in-memory files in place of real ones.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Throws GenerationError when the file cannot be opened.
  virtual std::unique_ptr<LineReader> OpenForReading(const NamedFile& file) = 0;
  // Creates the file or discards its contents. Throws GenerationError when
  // it cannot be opened.
  virtual std::unique_ptr<LineWriter> OpenForWriting(const NamedFile& file) = 0;
};

// The machine's real file system. Lives for the whole program.
FileSystem& RealFileSystem();

// The error for a failed file operation, e.g. FileError("open", file, ENOENT)
// reads "Cannot open the existing .DAT file 'x': No such file or directory".
class GenerationError;
GenerationError FileError(std::string_view action, const NamedFile& file, int error_number);

}  // namespace quorvane

#endif  // QUORVANE_IO_FILE_SYSTEM_H_
