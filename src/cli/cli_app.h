#ifndef QUORVANE_CLI_CLI_APP_H_
#define QUORVANE_CLI_CLI_APP_H_

#include <cstdio>
#include <string>
#include <vector>

namespace quorvane {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRunFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitWouldChange = 3;  // --check: a new path would change

// The batch command: `quorvane-cli [OPTION]... [--] XML IN_DAT NEW_DAT
// IN_DIS NEW_DIS`, or with --in-place `XML DAT DIS`, or --help / --version
// anywhere before `--` (and `/?` alone on Windows). Options are parsed by
// getopt_long (see --help for the list). `arguments` excludes the program
// name; a path argument is UTF-8 (on POSIX any bytes, taken as they are).
// Writes the report to `out` and errors to `err`, in Windows-1252 with the
// report's CR LF, or with --utf8 in UTF-8 with LF and paths as given, or
// with --report=json one JSON object on `out`; a console on Windows gets the
// same text through the wide-character call. Returns the exit status.
int RunCli(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace quorvane

#endif  // QUORVANE_CLI_CLI_APP_H_
