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

void KeepBackup(const NamedFile& file, const fs::path& suffix) {
  const WriteTarget target = FindReplacedFile(file);
  if (!target.exists) return;
  const std::string role = "backup of the " + std::string(file.role);
  const NamedFile backup{BackupPath(file.path, suffix), role};
  std::error_code error;
  const fs::file_status status = fs::symlink_status(backup.path, error);
  if (fs::is_directory(status)) throw FileError("make", backup, EISDIR);
  if (fs::exists(status) && !fs::remove(backup.path, error)) {
    throw FileError("make", backup, error.message());
  }
  // The link shares the previous content, which the rename then leaves to it.
  fs::create_hard_link(target.path, backup.path, error);
  if (!error) return;
  CopyForBackup(target, file, backup);
}

void CopyForBackup(const WriteTarget& previous, const NamedFile& file, const NamedFile& backup) {
  // Made as a new version of the backup path would be, but with the
  // previous file's owner, group and mode: a plain copy would be the
  // runner's, readable by the runner's group.
  WriteTarget copy_target = previous;
  copy_target.path = backup.path;
  TemporaryFile copy;
  if (const int error_number = copy.Create(copy_target); error_number != 0) {
    throw FileError("make", backup, error_number);
  }
  const NamedFile source{previous.path, file.role};
  FilePtr input = OpenNativeFile(previous.path, "rb");
  if (!input) throw FileError("open", source, errno);
  std::vector<char> buffer(64 * 1024);
  for (;;) {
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
}

}  // namespace quorvane
