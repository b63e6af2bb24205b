/*
 * Gathers output lines in memory, passes them in large blocks to a temporary file and later swaps
 * that file into the target's place. The constructor resolves and checks the target before it
 * creates the temporary file, so a refusal leaves nothing behind. Calls run in the order writes,
 * Complete, Commit, then RollBack or Confirm; whether the temporary stream is open tells the
 * writing phase from the committing one. System calls report error numbers, which are turned here
 * into exceptions naming the file.
 */
#include "io/atomic_file_writer.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include "errors/generation_error.h"
#include "io/native_path.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBufferSize = 1 << 16;

// A folder where no file can be made is named as the cause, not the file.
GenerationError CreationError(const NamedFile& file, const fs::path& folder, int error) {
  const int kind = ErrnoValueOf(error);
  // Only a permission error points at the folder; others, such as a full disk, are reported
  // against the file itself.
  if (kind != EACCES && kind != EPERM) return FileError("open", file, error);
  return GenerationError(kErrorFileSystem, ErrorDescription("Cannot create a file in the folder '")
                                               .Path(folder)
                                               .Text("' of the " + std::string(file.role) + " '")
                                               .Path(file.path)
                                               .Text("': " + SystemErrorText(error)))
      .WithFile(file.role, file.path);
}

}  // namespace

WriteTarget FindReplacedFile(const NamedFile& file, LinkSearch search) {
  // A temporary file beside a path without a file name would land in the
  // working folder or the named folder, and could never replace it.
  if (file.path.empty()) throw FileError("open", file, ENOENT);
  if (!file.path.has_filename()) throw FileError("open", file, EISDIR);
  WriteTarget target;
  if (const int error = FindWriteTarget(file.path, target, search); error != 0) {
    throw FileError("open", file, error);
  }
  // As writing in place would be, and as the system refuses to others.
  if (const int error = CheckMayReplace(target); error != 0) throw FileError("open", file, error);
  return target;
}

// target_ is computed from file_, so file_ has to stay declared before it in the class.
AtomicFileWriter::AtomicFileWriter(NamedFile file)
    : file_(std::move(file)), target_(FindReplacedFile(file_, LinkSearch::kMayMakeTheTarget)) {
  if (const int error = temporary_.Create(target_); error != 0) {
    throw CreationError(file_, temporary_.folder(), error);
  }
  // Attributes are taken over before any content is written, so the new data is never held under
  // looser permissions meanwhile.
  if (target_.exists) {
    if (const int error = temporary_.KeepAttributesOf(target_.path); error != 0) {
      throw FileError("open", file_, error);
    }
  }
  // setvbuf has to precede any other operation on the stream. Without stdio's own buffer, a failed
  // write shows up in the fwrite that caused it rather than at close.
  std::setvbuf(temporary_.stream(), nullptr, _IONBF, 0);
  buffer_.reserve(kBufferSize);
}

AtomicFileWriter::~AtomicFileWriter() = default;

void AtomicFileWriter::WriteLine(std::string_view line) {
  if (temporary_.stream() == nullptr) throw FileError("write", file_, EBADF);
  buffer_ += line;
  buffer_ += "\r\n";
  if (buffer_.size() >= kBufferSize) Flush();
}

void AtomicFileWriter::WriteLines(std::string_view lines) {
  if (temporary_.stream() == nullptr) throw FileError("write", file_, EBADF);
  // With 65,000 bytes gathered, 535 more are appended, but 536 reach 65,536 and take the path
  // below. Flushing first there keeps the output in call order.
  if (buffer_.size() + lines.size() < kBufferSize) {
    buffer_ += lines;
    return;
  }
  // Large blocks go out as they are, without a copy into the buffer.
  Flush();
  WriteOut(lines);
}

// The data is synced before the file can be renamed, so a crash cannot leave the target's name on
// unwritten content. Closing ends the writing phase: later writes fail with EBADF.
void AtomicFileWriter::Complete() {
  if (temporary_.stream() == nullptr) throw FileError("write", file_, EBADF);
  Flush();
  Sync();
  CloseTemporary();
}

bool AtomicFileWriter::ReplacesSameFileAs(const LineWriter& other) const {
  const auto* writer = dynamic_cast<const AtomicFileWriter*>(&other);
  if (writer == nullptr || temporary_.path().empty() || writer->temporary_.path().empty()) {
    return false;
  }
  // One folder under two paths holds the other's temporary file under its name.
  FileIdentity mine;
  FileIdentity seen_from_other;
  const fs::path mine_from_other = writer->target_.path.parent_path() / temporary_.path().filename();
  if (!IdentityOfPath(temporary_.path(), mine) ||
      !IdentityOfPath(mine_from_other, seen_from_other) || !(mine == seen_from_other)) {
    return false;
  }
  // The folder is proven to be the same by now, so comparing file names is enough.
  return SamePathText(target_.path.filename(), writer->target_.path.filename());
}

void AtomicFileWriter::PrepareCommit() {
  if (const int error = temporary_.WaitUntilReplaceable(); error != 0) {
    throw FileError("replace", file_, error);
  }
}

void AtomicFileWriter::Commit() {
  if (temporary_.stream() != nullptr || temporary_.path().empty()) {
    throw FileError("replace", file_, EBADF);
  }
  Rename();
}

void AtomicFileWriter::RollBack() { RenameBack(); }

void AtomicFileWriter::Confirm() noexcept { temporary_.LetPreviousGo(); }

void AtomicFileWriter::Flush() {
  // If this throws, the gathered bytes stay in the buffer.
  WriteOut(buffer_);
  buffer_.clear();
}

void AtomicFileWriter::WriteOut(std::string_view bytes) {
  // fwrite need not set errno on a short write, so a stale value is cleared and EIO stands in when
  // none is set.
  errno = 0;
  const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), temporary_.stream());
  if (written != bytes.size()) throw FileError("write", file_, errno != 0 ? errno : EIO);
}

void AtomicFileWriter::Sync() {
  if (const int error = SyncToDisk(temporary_.stream()); error != 0) throw FileError("write", file_, error);
}

void AtomicFileWriter::CloseTemporary() {
  if (const int error = temporary_.Close(); error != 0) throw FileError("write", file_, error);
}

void AtomicFileWriter::Rename() {
  if (const int error = temporary_.MoveOverTarget(); error != 0) {
    throw FileError("replace", file_, error);
  }
}

void AtomicFileWriter::RenameBack() {
  if (const int error = temporary_.PutPreviousBack(); error != 0) {
    const GenerationError failure = FileError("put back the previous version of", file_, error);
    // When the previous version survives under another name, the error carries that path so that
    // it can be recovered by hand.
    if (temporary_.kept_previous().empty()) throw failure;
    throw failure.WithFile(kKeptPreviousVersionRole, temporary_.kept_previous());
  }
}

}  // namespace quorvane
