#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_app.h"
#include "cli/process_environment.h"
#include "io/native_path.h"
#include "io/process_setup.h"

namespace {

int Run(std::vector<std::string> arguments) {
  // Every text goes out whole, in one write and flushed (see WriteAll). With
  // a buffer, the Windows C library writes the tail of a long report to a
  // console or device one byte at a time.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  quorvane::SetUpProcess();
  try {
    return quorvane::RunCli(arguments, stdout, stderr, quorvane::ProcessEnvironment());
  } catch (const std::exception& error) {
    // Only a fault of the program itself (such as memory exhaustion) gets here.
    std::fprintf(stderr, "quorvane-cli: internal error: %s\n", error.what());
    return quorvane::kExitRunFailed;
  }
}

}  // namespace

#ifdef _WIN32
// The command line as the user typed it, whatever its characters, not as
// the narrow code page could hold it; passed on in UTF-8.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    try {
      arguments.push_back(quorvane::Utf8FromPath(std::filesystem::path(argv[i])));
    } catch (const std::exception&) {
      std::fprintf(stderr, "quorvane-cli: argument %d is not valid UTF-16 text\n", i);
      return quorvane::kExitUsage;
    }
  }
  return Run(std::move(arguments));
}
#else
int main(int argc, char** argv) { return Run(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
