#ifndef QUORVANE_CLI_CLI_APP_H_
#define QUORVANE_CLI_CLI_APP_H_

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRunFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitWouldChange = 3;  // --check: a new path would change

// What the batch command takes from its process besides its arguments
// (see ProcessEnvironment). The defaults are Windows' form of text.
struct CliEnvironment {
  // Text on standard output and error without --utf8: UTF-8 rather than
  // the record files' Windows-1252, and lines that end in LF, not CR LF.
  bool utf8_text = false;
  bool lf_line_ends = false;
  // The variables that choose the backups' defaults, when set.
  std::optional<std::string> version_control;       // VERSION_CONTROL
  std::optional<std::string> simple_backup_suffix;  // SIMPLE_BACKUP_SUFFIX
};

// The batch command: `quorvane-cli [OPTION]... [--] XML IN_DAT NEW_DAT
// IN_DIS NEW_DIS`, or with --in-place `XML DAT DIS`, or --help (also -h,
// -?, and on Windows /?) or --version anywhere before `--`. Options are parsed by
// getopt_long (see --help for the list). `arguments` excludes the program
// name; a path argument is UTF-8 (on POSIX any bytes, taken as they are).
// Writes the report to `out` and errors to `err`, in Windows-1252 or, with
// --utf8 or the environment's `utf8_text`, in UTF-8 with paths as given;
// lines end in CR LF as the report's, or in LF with --utf8 or the
// environment's `lf_line_ends`. With --report=json one JSON object goes to
// `out`. A console on Windows gets the text itself in UTF-16, paths as
// given, with the line ends above. Returns the exit status.
int RunCli(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err,
           const CliEnvironment& environment = CliEnvironment());

}  // namespace quorvane

#endif  // QUORVANE_CLI_CLI_APP_H_
