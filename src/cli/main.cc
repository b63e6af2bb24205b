#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "io/native_file.h"

int main(int argc, char** argv) {
  quorvane::ReturnLargeBlocksPromptly();
  quorvane::ReportFileSizeLimitAsError();
  quorvane::SetBinaryStandardOutput();
  try {
    return quorvane::RunCli(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
  } catch (const std::exception& error) {
    // Only a fault of the program itself (such as memory exhaustion) gets here.
    std::fprintf(stderr, "quorvane-cli: internal error: %s\n", error.what());
    return quorvane::kExitRunFailed;
  }
}
