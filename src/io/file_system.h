#ifndef QUORVANE_IO_FILE_SYSTEM_H_
#define QUORVANE_IO_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace quorvane {

class GenerationError;

// A file together with the role it plays in a run ("existing .DAT file"),
// so that every error names both.
struct NamedFile {
  std::filesystem::path path;
  std::string_view role;
};

// What an input may be: the existing record files are read as regular
// files only; the export is read once from start to end, so a pipe will do.
enum class InputKind { kRegularFile, kStream };

// An existing file open for reading its bytes.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to `size` bytes into `buffer` and sets `got` to how many; 0 at
  // the end. Returns 0 or the system's error number.
  virtual int Read(char* buffer, std::size_t size, std::size_t& got) = 0;
  // Returns 0 or the system's error number.
  virtual int Close() = 0;
  // The file's size when it was opened, or 0 when unknown: only a guess at
  // what a reader should make room for.
  virtual std::uint64_t SizeHint() const { return 0; }
};

// The role a failed LineWriter::RollBack names the previous version's
// file in, when that version waits under a name of its own.
inline constexpr std::string_view kKeptPreviousVersionRole = "kept previous version";

// Writes a new version of a file line by line, in binary mode. The file
// itself is replaced whole once Commit succeeds, and not at all otherwise.
class LineWriter {
 public:
  // Discards what was written unless Commit succeeded.
  virtual ~LineWriter() = default;
  // Writes `line` and CR LF. Throws GenerationError on failure.
  virtual void WriteLine(std::string_view line) = 0;
  // Writes `lines` as they are: whole lines, each with its CR LF.
  virtual void WriteLines(std::string_view lines) = 0;
  // Puts everything written on the disk, beside the file; the last step
  // that can fail before the file is replaced. Throws GenerationError.
  virtual void Complete() = 0;
  // True when this writer and `other`, both complete, would replace one
  // file: two paths that reach one folder (a bind mount, say).
  virtual bool ReplacesSameFileAs(const LineWriter& other) const = 0;
  // Before the Commit of any of a run's writers: throws GenerationError
  // when what is already known would keep Commit from replacing the file
  // (another program holding it open, Windows, waited for a moment), so
  // that a run replaces neither of its files then. Changes nothing.
  virtual void PrepareCommit() = 0;
  // Puts the complete new version in the place of the file in one step,
  // keeping the previous version until RollBack or Confirm. Requires
  // Complete(). Throws GenerationError, leaving the file as it was.
  virtual void Commit() = 0;
  // After Commit: puts the previous version back in one step (a file that
  // was not there goes again), so that a run whose other file could not be
  // put in place replaces neither. Throws GenerationError when it cannot
  // (the previous version could not be kept, as on a file system without
  // hard links, or the move back failed); the new version then stays, and
  // where the previous one waits under a name of its own that no later step
  // removes, the error names that file in the role kKeptPreviousVersionRole.
  virtual void RollBack() = 0;
  // After Commit: the new version stays and the previous one goes.
  virtual void Confirm() noexcept = 0;
};

// Runs reach files only through this interface, so that tests can put
// failing files in place of real ones ("so it can be mocked out").
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file of `kind`, or returns null and sets `error` to
  // the system's error number. A regular file is refused otherwise
  // (kErrorNotRegularFile for a pipe or a device, EISDIR for a folder)
  // without being opened, so it can neither block nor be consumed; a stream
  // is refused only when it is a folder. Reading a regular file to its end
  // fails with kErrorChangedWhileRead when the file changed since it was
  // opened. May throw GenerationError to stop the run (a cancel).
  virtual std::unique_ptr<InputFile> OpenForReading(const NamedFile& file, InputKind kind,
                                                    int& error) = 0;
  // Starts a new version of `file`, which is created when missing. Throws
  // GenerationError when it cannot be made, or when `file` (or the file a
  // link there leads to) exists and is not a regular file.
  virtual std::unique_ptr<LineWriter> OpenForWriting(const NamedFile& file) = 0;
};

// EISDIR or kErrorNotRegularFile when something other than a regular file
// is at `path` (links followed); 0 otherwise, also when nothing is there or
// the look fails, which opening the path then reports.
int CheckRegularFileIfPresent(const std::filesystem::path& path);

// The machine's real file system. Lives for the whole program.
FileSystem& RealFileSystem();

// The error for a failed file operation, e.g. FileError("open", file, ENOENT)
// reads "Cannot open the existing .DAT file 'x': No such file or directory".
GenerationError FileError(std::string_view action, const NamedFile& file, int error_number);
// The same with the reason in words, for failures that have no errno value.
GenerationError FileError(std::string_view action, const NamedFile& file, std::string_view reason);

}  // namespace quorvane

#endif  // QUORVANE_IO_FILE_SYSTEM_H_
