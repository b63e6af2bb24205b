#include "cli/cli_app.h"

#include <cerrno>
#include <string_view>

#include "io/native_file.h"
#include "io/native_path.h"
#include "errors/generation_error.h"
#include "text/utf8_from_windows1252.h"
#include "run/generation_run.h"

namespace quorvane {
namespace {

constexpr std::string_view kUsage =
    "Usage: quorvane-cli [--utf8] [--] XML IN_DAT NEW_DAT IN_DIS NEW_DIS\n"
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
    "  --utf8       write the report and messages as UTF-8 with LF line ends\n"
    "  -h, --help   show this text and exit (wherever it stands before --)\n"
    "  --version    show the version and exit (likewise)\n"
    "  --           end of options: later arguments are paths, even - or --help\n"
    "\n"
    "Prints which identifiers each file gained and lost. By default the report\n"
    "and the error line are Windows-1252 text, byte for byte as the window shows\n"
    "them: report lines end in CR LF (the last line has none when nothing was\n"
    "removed) and paths in an error are turned into Windows-1252, a character\n"
    "outside it becoming '?'. With --utf8 the report and the error line are\n"
    "UTF-8, every line ends in LF, and paths appear exactly as given.\n"
    "\n"
    "A path of - is refused, as standard input and output are never used; put\n"
    "it after -- to name a file called -.\n"
    "\n"
    "Exit status: 0 done, 1 stopped by an error (\"Error <number>: <description>\"\n"
    "on standard error), 2 wrong usage.\n";

struct Options {
  bool help = false;
  bool version = false;
  bool utf8 = false;
  std::vector<std::string> paths;
  std::string problem;  // the first usage error; empty when there is none
};

Options ParseArguments(const std::vector<std::string>& arguments) {
  Options options;
  const auto problem = [&options](std::string text) {
    if (options.problem.empty()) options.problem = std::move(text);
  };
  bool options_ended = false;
  for (const std::string& argument : arguments) {
    if (options_ended) {
      options.paths.push_back(argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--utf8") {
      options.utf8 = true;
    } else if (argument == "-") {
      problem("'-' is not a path here, as standard input and output are not used "
              "(put it after -- to name a file called -)");
    } else if (argument.size() > 1 && argument[0] == '-') {
      problem("unknown option '" + argument + "'");
    } else {
      options.paths.push_back(argument);
    }
  }
  if (options.paths.size() != 5) {
    problem("expected 5 paths, got " + std::to_string(options.paths.size()));
  }
  return options;
}

// Returns 0, or the errno value of a failed write or flush.
int WriteAll(std::FILE* stream, std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0) {
    return 0;
  }
  return errno != 0 ? errno : EIO;
}

// Text for a UTF-8 terminal: CR LF pairs become LF (a lone CR stays).
std::string WithLfLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  }
  return out;
}

// The report as --utf8 writes it: every line, the last one too, ends in LF.
std::string Utf8Report(std::string_view windows1252_report) {
  std::string report = WithLfLineEnds(Utf8FromWindows1252(windows1252_report));
  if (!report.empty() && report.back() != '\n') report += '\n';
  return report;
}

void ReportError(std::FILE* err, const GenerationError& error, bool utf8) {
  std::string text = utf8 ? "Error " + std::to_string(error.number()) + ": " +
                                WithLfLineEnds(error.Utf8Description())
                          : std::string(error.what());
  text += "\n";
  // What the run did before it stopped, on a line of its own.
  if (!error.note().empty()) text += (utf8 ? error.Utf8Note() : error.note()) + "\n";
  WriteAll(err, text);
}

int UsageError(std::FILE* err, std::string_view problem) {
  WriteAll(err, "quorvane-cli: " + std::string(problem) + "\n" + std::string(kUsage));
  return kExitUsage;
}

// Help and version texts: a failed write is an error, as for the report.
int WriteInformation(std::FILE* out, std::FILE* err, std::string_view text) {
  const int error_number = WriteAll(out, text);
  if (error_number == 0) return kExitSuccess;
  WriteAll(err, "quorvane-cli: cannot write to standard output: " + SystemErrorText(error_number) + "\n");
  return kExitRunFailed;
}

}  // namespace

int RunCli(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  const Options options = ParseArguments(arguments);
  if (options.help) return WriteInformation(out, err, std::string(kUsage) + "\n" + std::string(kHelp));
  if (options.version) return WriteInformation(out, err, "quorvane-cli " QUORVANE_VERSION "\n");
  if (!options.problem.empty()) return UsageError(err, options.problem);

  const std::vector<std::string>& paths = options.paths;
  const RunPaths run_paths{PathFromUtf8(paths[0]), PathFromUtf8(paths[1]), PathFromUtf8(paths[2]),
                           PathFromUtf8(paths[3]), PathFromUtf8(paths[4])};
  try {
    const std::string report = RunGeneration(run_paths);
    // Written as it stands unless converted: a copy of megabytes costs
    // their page faults.
    const int error_number =
        options.utf8 ? WriteAll(out, Utf8Report(report)) : WriteAll(out, report);
    if (error_number != 0) {
      throw ReportNotWrittenError(SystemErrorText(error_number), run_paths.new_dat,
                                  run_paths.new_dis);
    }
    return kExitSuccess;
  } catch (const GenerationError& error) {
    ReportError(err, error, options.utf8);
    return kExitRunFailed;
  }
}

}  // namespace quorvane
