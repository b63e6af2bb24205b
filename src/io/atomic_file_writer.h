#ifndef QUORVANE_IO_ATOMIC_FILE_WRITER_H_
#define QUORVANE_IO_ATOMIC_FILE_WRITER_H_

#include <filesystem>
#include <string>
#include <string_view>

#include "io/file_system.h"
#include "io/native_file.h"

namespace quorvane {

// The file a new version of `file` replaces, links followed as `search`
// lets FindWriteTarget follow them. Throws GenerationError for what
// AtomicFileWriter refuses before making anything.
WriteTarget FindReplacedFile(const NamedFile& file, LinkSearch search);

// Writes a new version of a file into a temporary file beside it, syncs it
// on Complete and, on Commit, renames it over the file, so that the file is
// replaced whole or not at all; the previous file keeps a temporary name of
// its own until RollBack renames it back or Confirm removes that name. A link at the file's path is followed where
// the system would follow it: the file it leads to is replaced and the link
// stays. A replaced file keeps its owner, group and permissions as far as
// the system lets this process give them (see TemporaryFile). The temporary
// file is removed when the writer is destroyed without a successful Commit,
// and when a signal that can be caught ends the process.
class AtomicFileWriter : public LineWriter {
 public:
  // Throws GenerationError when the temporary file cannot be made; when the
  // file exists and is not a regular file, or is one this process may not
  // write; or when the path is a link the system protects against. Nothing
  // is made beside the file then.
  explicit AtomicFileWriter(NamedFile file);
  ~AtomicFileWriter() override;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void WriteLine(std::string_view line) override;
  void WriteLines(std::string_view lines) override;
  void Complete() override;
  bool ReplacesSameFileAs(const LineWriter& other) const override;
  void PrepareCommit() override;
  void Commit() override;
  void RollBack() override;
  void Confirm() noexcept override;

  // The file that Commit replaces, links followed.
  const std::filesystem::path& target() const noexcept { return target_.path; }
  // The temporary file, while it has a name (on Linux only from Commit on).
  const std::filesystem::path& temporary() const noexcept { return temporary_.path(); }

 protected:
  // The steps of writing and committing, each throwing GenerationError; a
  // test double overrides them to fail at any one.
  virtual void Flush();           // hands the gathered lines to the system
  virtual void Sync();            // puts the data on the disk
  virtual void CloseTemporary();  // closes the temporary file
  virtual void Rename();          // puts it in the place of the file
  virtual void RenameBack();      // puts the previous file back

  const NamedFile& file() const noexcept { return file_; }

 private:
  // Writes `bytes` to the temporary file at once.
  void WriteOut(std::string_view bytes);

  NamedFile file_;
  WriteTarget target_;
  TemporaryFile temporary_;
  std::string buffer_;
};

}  // namespace quorvane

#endif  // QUORVANE_IO_ATOMIC_FILE_WRITER_H_
