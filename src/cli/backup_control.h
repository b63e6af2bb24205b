#ifndef QUORVANE_CLI_BACKUP_CONTROL_H_
#define QUORVANE_CLI_BACKUP_CONTROL_H_

#include <optional>
#include <string>

#include "cli/cli_app.h"
#include "run/backup_naming.h"

namespace quorvane {

// The backup options as given, the last of each kind counting.
struct BackupRequest {
  bool requested = false;             // -b, --backup or -S/--suffix was given
  std::optional<std::string> control;  // the CONTROL of --backup=CONTROL
  std::optional<std::string> suffix;   // the SUFFIX of -S/--suffix
};

// Chooses as GNU cp, mv, ln and install do. The style is CONTROL, else
// VERSION_CONTROL, else kExisting; CONTROL and VERSION_CONTROL are none/off,
// simple/never, existing/nil or numbered/t, or any unambiguous start of one.
// The suffix is SUFFIX when given, else SIMPLE_BACKUP_SUFFIX; "~" when that
// is unset, empty or holds a folder separator. Without a request the
// style is kNone and nothing is looked at. Returns the problem with a
// style, or "" when there is none.
std::string ChooseBackup(const BackupRequest& request, const CliEnvironment& environment,
                         BackupChoice& choice);

}  // namespace quorvane

#endif  // QUORVANE_CLI_BACKUP_CONTROL_H_
