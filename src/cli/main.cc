#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "io/native_file.h"

int main(int argc, char** argv) {
  // Every text goes out whole, in one write and flushed (see WriteAll). With
  // a buffer, the Windows C library writes the tail of a long report to a
  // console or device one byte at a time.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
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
