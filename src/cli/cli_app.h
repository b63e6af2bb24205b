#ifndef QUORVANE_CLI_CLI_APP_H_
#define QUORVANE_CLI_CLI_APP_H_

#include <cstdio>
#include <string>
#include <vector>

namespace quorvane {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitRunFailed = 1;
inline constexpr int kExitUsage = 2;

// The batch command: `quorvane-cli XML IN_DAT NEW_DAT IN_DIS NEW_DIS`.
// `arguments` excludes the program name. Writes the report to `out` and
// errors to `err`; returns the exit status.
int RunCli(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace quorvane

#endif  // QUORVANE_CLI_CLI_APP_H_
