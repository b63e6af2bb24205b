#ifndef QUORVANE_IO_ATOMIC_FILE_WRITER_H_
#define QUORVANE_IO_ATOMIC_FILE_WRITER_H_

#include <filesystem>
#include <string>
#include <string_view>

#include "io/file_system.h"
#include "io/native_file.h"

namespace quorvane {

// Writes a new version of a file into a temporary file beside it and, on
// Commit, syncs it and renames it over the file, so that the file is
// replaced whole or not at all. A link at the file's path is followed: the
// file it leads to is replaced and the link stays. A replaced file keeps its
// permissions. A temporary file is removed when the writer is destroyed
// without a successful Commit, and when an interrupt, termination or hang-up
// signal ends the process (only SIGKILL or a power loss can leave one).
class AtomicFileWriter : public LineWriter {
 public:
  // Throws GenerationError when the temporary file cannot be made, or when
  // the file exists and is not a regular file (nothing is made beside it).
  explicit AtomicFileWriter(NamedFile file);
  ~AtomicFileWriter() override;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void WriteLine(std::string_view line) override;
  void WriteLines(std::string_view lines) override;
  void Commit() override;

  // The file that Commit replaces, links followed.
  const std::filesystem::path& target() const noexcept { return target_; }
  const std::filesystem::path& temporary() const noexcept { return temporary_; }

 protected:
  // The steps of writing and committing, each throwing GenerationError; a
  // test double overrides them to fail at any one.
  virtual void Flush();           // hands the gathered lines to the system
  virtual void Sync();            // puts the data on the disk
  virtual void CloseTemporary();  // closes the temporary file
  virtual void Rename();          // puts it in the place of the file

  const NamedFile& file() const noexcept { return file_; }

 private:
  NamedFile file_;
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  FilePtr stream_;
  std::string buffer_;
  bool registered_ = false;
  bool committed_ = false;
};

}  // namespace quorvane

#endif  // QUORVANE_IO_ATOMIC_FILE_WRITER_H_
