#include "io/backup_file.h"

#include <cerrno>
#include <string>
#include <system_error>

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
  if (!fs::copy_file(target.path, backup.path, fs::copy_options::overwrite_existing, error)) {
    throw FileError("make", backup, error.message());
  }
}

}  // namespace quorvane
