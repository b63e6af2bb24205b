#include "cli/cli_app.h"

#include <cerrno>
#include <string_view>

#include "io/native_file.h"
#include "records/generation_error.h"
#include "run/generation_run.h"

namespace quorvane {
namespace {

constexpr std::string_view kUsage =
    "Usage: quorvane-cli [--] XML IN_DAT NEW_DAT IN_DIS NEW_DIS\n"
    "       quorvane-cli --help | --version\n";

constexpr std::string_view kHelp =
    "Brings the CP records of a KIRN .DAT file and the WP records of a .DIS file\n"
    "into line with a GIS export of control points.\n"
    "\n"
    "  XML      the GIS export of ControlPoint elements\n"
    "  IN_DAT   the existing .DAT file (read only)\n"
    "  NEW_DAT  the .DAT file to write\n"
    "  IN_DIS   the existing .DIS file (read only)\n"
    "  NEW_DIS  the .DIS file to write\n"
    "\n"
    "Prints which identifiers each file gained and lost. Exit status: 0 done,\n"
    "1 stopped by an error (\"Error <number>: <description>\" on standard error),\n"
    "2 wrong usage.\n";

bool WriteAll(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
         std::fflush(stream) == 0;
}

void ReportError(std::FILE* err, const GenerationError& error) {
  std::string text = std::string(error.what()) + "\n";
  if (!error.note().empty()) text += error.note() + "\n";
  WriteAll(err, text);
}

int UsageError(std::FILE* err, std::string_view problem) {
  WriteAll(err, "quorvane-cli: " + std::string(problem) + "\n" + std::string(kUsage));
  return kExitUsage;
}

}  // namespace

int RunCli(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  std::vector<std::string> paths;
  bool options_ended = false;
  for (const std::string& argument : arguments) {
    if (!options_ended && argument == "--") {
      options_ended = true;
    } else if (!options_ended && arguments.size() == 1 && (argument == "--help" || argument == "-h")) {
      return WriteAll(out, std::string(kUsage) + "\n" + std::string(kHelp)) ? kExitSuccess
                                                                            : kExitRunFailed;
    } else if (!options_ended && arguments.size() == 1 && argument == "--version") {
      return WriteAll(out, "quorvane-cli " QUORVANE_VERSION "\n") ? kExitSuccess : kExitRunFailed;
    } else if (!options_ended && argument.size() > 1 && argument[0] == '-') {
      return UsageError(err, "unknown option '" + argument + "'");
    } else {
      paths.push_back(argument);
    }
  }
  if (paths.size() != 5) {
    return UsageError(err, "expected 5 paths, got " + std::to_string(paths.size()));
  }

  const RunPaths run_paths{paths[0], paths[1], paths[2], paths[3], paths[4]};
  try {
    const std::string report = RunGeneration(run_paths);
    errno = 0;
    if (!WriteAll(out, report)) {
      throw GenerationError(kErrorFileSystem, "Cannot write the report to standard output: " +
                                                  SystemErrorText(errno != 0 ? errno : EIO));
    }
    return kExitSuccess;
  } catch (const GenerationError& error) {
    ReportError(err, error);
    return kExitRunFailed;
  }
}

}  // namespace quorvane
