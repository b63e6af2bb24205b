#ifndef QUORVANE_IO_BACKUP_FILE_H_
#define QUORVANE_IO_BACKUP_FILE_H_

#include <filesystem>

#include "io/file_system.h"
#include "io/native_file.h"

namespace quorvane {

// The name the previous version of `path` is kept under: `path` with
// `suffix` (such as "~") appended to its text.
std::filesystem::path BackupPath(const std::filesystem::path& path,
                                 const std::filesystem::path& suffix);

// Throws GenerationError (75) naming the backup when KeepBackup would refuse
// it (a folder at its path), so that a run can check both of its backups
// before making either.
void CheckBackupPossible(const NamedFile& file, const std::filesystem::path& suffix);

// Keeps the file that a new version of `file` would replace, when there is
// one, as BackupPath(file.path, suffix): a hard link to it, or a copy where
// no link can be made. A file already there under that name is replaced in
// one step, only once the new backup is whole; a folder there is refused.
// Throws GenerationError (75) naming the backup.
void KeepBackup(const NamedFile& file, const std::filesystem::path& suffix);

// Copies the existing file `previous` (as FindReplacedFile found it) to
// `backup`, replacing it whole: the copy takes the previous file's owner,
// group and permission bits as a new version of a file does, so it is never
// readable by someone the previous file did not allow. Throws
// GenerationError (75) naming `backup` or, for a failed read, the file.
void CopyForBackup(const WriteTarget& previous, const NamedFile& file, const NamedFile& backup);

}  // namespace quorvane

#endif  // QUORVANE_IO_BACKUP_FILE_H_
