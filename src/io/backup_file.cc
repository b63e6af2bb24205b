#include "io/backup_file.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "errors/generation_error.h"
#include "io/atomic_file_writer.h"
#include "io/native_file.h"

namespace quorvane {

namespace fs = std::filesystem;

fs::path BackupPath(const fs::path& path, const fs::path& suffix) {
  fs::path backup = path;
  backup += suffix;
  return backup;
}

namespace {

// What errors call the backup of `file`; a NamedFile only refers to it.
std::string BackupRole(const NamedFile& file) { return "backup of the " + std::string(file.role); }

}  // namespace

void CheckBackupPossible(const NamedFile& file, const fs::path& suffix) {
  const std::string role = BackupRole(file);
  const NamedFile backup{BackupPath(file.path, suffix), role};
  std::error_code error;
  if (fs::is_directory(fs::symlink_status(backup.path, error))) {
    throw FileError("make", backup, EISDIR);
  }
}

void KeepBackup(const NamedFile& file, const fs::path& suffix) {
  const WriteTarget target = FindReplacedFile(file, LinkSearch::kLooksOnly);
  if (!target.exists) return;
  const std::string role = BackupRole(file);
  const NamedFile backup{BackupPath(file.path, suffix), role};
  CheckBackupPossible(file, suffix);
  // A second name for the previous content, which the rename then leaves to
  // it, put over an older backup in one step; a copy where no link can be
  // made.
  TemporaryFile link;
  if (link.LinkTo(target, backup.path) == 0) {
    if (const int error = link.MoveOverTarget(); error != 0) throw FileError("make", backup, error);
    link.LetPreviousGo();
    return;
  }
  CopyForBackup(target, file, backup);
}

void CopyForBackup(const WriteTarget& previous, const NamedFile& file, const NamedFile& backup) {
  const NamedFile source{previous.path, file.role};
  // Opened once and checked to be the file found: a link or a pipe put
  // there meanwhile is never read, and what the copy may be read by comes
  // from the file it copies.
  WriteTarget opened;
  int open_error = 0;
  FilePtr input = OpenFoundFile(previous, opened, open_error);
  if (!input) throw FileError("open", source, open_error);
  // Made as a new version of the backup path would be, but with the
  // previous file's owner, group and mode: a plain copy would be the
  // runner's, readable by the runner's group.
  WriteTarget copy_target = opened;
  copy_target.path = backup.path;
  TemporaryFile copy;
  if (const int error_number = copy.Create(copy_target); error_number != 0) {
    throw FileError("make", backup, error_number);
  }
  if (const int error_number = copy.KeepAttributesOf(previous.path); error_number != 0) {
    throw FileError("make", backup, error_number);
  }
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    errno = 0;
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), input.get());
    if (got > 0 && std::fwrite(buffer.data(), 1, got, copy.stream()) != got) {
      throw FileError("write", backup, errno != 0 ? errno : EIO);
    }
    if (got < buffer.size()) {
      if (std::ferror(input.get())) throw FileError("read", source, errno != 0 ? errno : EIO);
      break;
    }
  }
  int error_number = SyncToDisk(copy.stream());
  if (error_number == 0) error_number = copy.Close();
  if (error_number == 0) error_number = copy.MoveOverTarget();
  if (error_number != 0) throw FileError("make", backup, error_number);
  copy.LetPreviousGo();
}

}  // namespace quorvane
