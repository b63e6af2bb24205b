#ifndef QUORVANE_RUN_BACKUP_NAMING_H_
#define QUORVANE_RUN_BACKUP_NAMING_H_

#include <filesystem>

namespace quorvane {

// How a replaced file is kept, in the styles GNU programs' --backup names.
enum class BackupStyle {
  kNone,      // not kept
  kSimple,    // NAME followed by the suffix
  kNumbered,  // NAME.~N~, N one more than the highest such backup there
  kExisting,  // numbered when NAME already has a numbered backup, else simple
};

struct BackupChoice {
  BackupStyle style = BackupStyle::kNone;
  std::filesystem::path suffix = "~";  // of simple backups
};

// What to append to `path` for the name of its backup: empty for kNone.
// Numbered backups are looked for in the folder of `path`; a folder that
// cannot be listed has none.
std::filesystem::path BackupSuffixFor(const std::filesystem::path& path, const BackupChoice& choice);

}  // namespace quorvane

#endif  // QUORVANE_RUN_BACKUP_NAMING_H_
