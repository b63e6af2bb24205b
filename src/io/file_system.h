#ifndef QUORVANE_IO_FILE_SYSTEM_H_
#define QUORVANE_IO_FILE_SYSTEM_H_

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "io/native_file.h"

namespace quorvane {

// A file together with the role it plays in a run ("existing .DAT file"),
// so that every error names both.
struct NamedFile {
  std::filesystem::path path;
  std::string_view role;
};

// Reads a regular text file line by line, in binary mode.
class LineReader {
 public:
  virtual ~LineReader() = default;
  // Sets `line` to the next line without its line end (CR LF or LF; a lone
  // CR stays in the line). The view lasts until the next call. A last line
  // without a line end still counts; an empty file has no lines. Returns
  // false at the end. Throws GenerationError on a read error.
  virtual bool ReadLine(std::string_view& line) = 0;
  // The open file's identity, size and time of change now, to tell whether
  // it changed between two readings. Throws GenerationError on failure.
  virtual FileStamp Stamp() = 0;
  // Throws GenerationError when closing fails.
  virtual void Close() = 0;
};

// Writes a new version of a file line by line, in binary mode. The file
// itself is replaced whole when Commit succeeds and not at all otherwise.
class LineWriter {
 public:
  // Discards what was written unless Commit succeeded.
  virtual ~LineWriter() = default;
  // Writes `line` and CR LF. Throws GenerationError on failure.
  virtual void WriteLine(std::string_view line) = 0;
  // Writes `lines` as they are: whole lines, each with its CR LF.
  virtual void WriteLines(std::string_view lines) = 0;
  // Puts everything written, on the disk, in the place of the file. Throws
  // GenerationError on failure, leaving the file as it was.
  virtual void Commit() = 0;
};

// The generators reach files only through this interface, so tests can put
// failing or in-memory files in place of real ones.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing regular file. Throws GenerationError when the file
  // cannot be opened or is not a regular file (a pipe or a device is refused
  // without being opened, so it can neither block nor be consumed).
  virtual std::unique_ptr<LineReader> OpenForReading(const NamedFile& file) = 0;
  // Starts a new version of `file`, which is created when missing. Throws
  // GenerationError when it cannot be made, or when `file` (or the file a
  // link there leads to) exists and is not a regular file.
  virtual std::unique_ptr<LineWriter> OpenForWriting(const NamedFile& file) = 0;
};

// Throws GenerationError when `file` exists on the machine's file system and
// is not a regular file (a pipe, a device, a folder), so that a run can
// refuse such an input before it writes anything.
void RefuseIfNotRegular(const NamedFile& file);

// The machine's real file system. Lives for the whole program.
FileSystem& RealFileSystem();

// The error for a failed file operation, e.g. FileError("open", file, ENOENT)
// reads "Cannot open the existing .DAT file 'x': No such file or directory".
class GenerationError;
GenerationError FileError(std::string_view action, const NamedFile& file, int error_number);
// The same with the reason in words, for failures that have no errno value.
GenerationError FileError(std::string_view action, const NamedFile& file, std::string_view reason);

// The reasons given for a file that is not what its role needs.
inline constexpr std::string_view kChangedDuringRunReason =
    "The file changed while the run was reading it; nothing was replaced";

}  // namespace quorvane

#endif  // QUORVANE_IO_FILE_SYSTEM_H_
