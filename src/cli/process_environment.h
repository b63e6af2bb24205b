#ifndef QUORVANE_CLI_PROCESS_ENVIRONMENT_H_
#define QUORVANE_CLI_PROCESS_ENVIRONMENT_H_

#include "cli/cli_app.h"

namespace quorvane {

// The batch command's environment as this process has it: on Linux and
// macOS, LF line ends, and UTF-8 text when the locale's character set
// (LC_ALL, LC_CTYPE, LANG) is UTF-8; on Windows the record files' bytes with
// CR LF. The locale is only looked at: the process keeps the "C" locale.
CliEnvironment ProcessEnvironment();

}  // namespace quorvane

#endif  // QUORVANE_CLI_PROCESS_ENVIRONMENT_H_
