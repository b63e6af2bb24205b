// Without libFuzzer, a fuzz target becomes this program: it feeds every file
// named on the command line (or found in a named directory) to the target
// once, so the normal test run replays the committed corpus.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg = argv[i];
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
      }
    } else {
      inputs.push_back(arg);
    }
  }
  // An empty corpus would make the test pass without replaying anything.
  if (inputs.empty()) {
    std::fputs("usage: replay FILE_OR_DIRECTORY... (no input found)\n", stderr);
    return 2;
  }
  std::sort(inputs.begin(), inputs.end());
  for (const auto& input : inputs) {
    if (!std::filesystem::exists(input)) {
      std::fprintf(stderr, "no such input: %s\n", input.string().c_str());
      return 2;
    }
    std::fprintf(stderr, "replaying %s\n", input.string().c_str());
    const std::string bytes = quorvane::fuzz::ReadBytes(input);
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  std::fprintf(stderr, "%zu inputs replayed\n", inputs.size());
  return 0;
}
