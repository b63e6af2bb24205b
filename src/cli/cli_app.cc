#include "cli/cli_app.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "cli/json_writer.h"
#include "errors/generation_error.h"
#include "generate/file_roles.h"
#include "io/native_file.h"
#include "io/native_path.h"
#include "run/generation_run.h"
#include "text/escaped_controls.h"
#include "text/utf8_from_windows1252.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace quorvane {
namespace {

constexpr std::string_view kUsage =
    "Usage: quorvane-cli [OPTION]... [--] XML IN_DAT NEW_DAT IN_DIS NEW_DIS\n"
    "       quorvane-cli --in-place [OPTION]... [--] XML DAT DIS\n"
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
    "      --utf8             write the report and messages as UTF-8 with LF line ends\n"
    "      --dry-run          make every check of a run, but write and create nothing\n"
    "      --check            as --dry-run, then exit 3 when either new path would\n"
    "                         change, 0 when both already hold the new files\n"
    "      --in-place         rewrite DAT and DIS themselves: both or neither\n"
    "      --backup[=SUFFIX]  keep a replaced file as its name with SUFFIX appended\n"
    "                         (default ~), made before either file is replaced\n"
    "      --report=FORM      text (the default) or json: one JSON object on\n"
    "                         standard output, an error's too\n"
    "  -h, --help             show this text and exit (wherever it stands before --)\n"
    "      --version          show the version and exit (likewise)\n"
    "      --                 end of options: later arguments are paths, even - or --help\n"
    "\n"
    "Options may be shortened to any unambiguous start (--dry for --dry-run).\n"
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
    "Exit status: 0 done (with --check: nothing would change), 1 stopped by an\n"
    "error (\"Error <number>: <description>\" on standard error), 2 wrong usage,\n"
    "3 with --check: a new path would change.\n"
    "\n"
    "Full documentation: man quorvane-cli\n";

constexpr std::string_view kVersion =
    "quorvane-cli " QUORVANE_VERSION "\n"
    "Copyright (C) 2026 The Quorvane developers\n"
    "License: MIT <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

struct Options {
  bool help = false;
  bool version = false;
  bool utf8 = false;
  bool json = false;
  RunOptions run;
  std::vector<std::string> paths;
  std::string problem;  // the first usage error; empty when there is none
};

enum OptionCode {
  kPath = 1,  // a path before `--`, in order (the option string's leading '-')
  kHelpCode = 'h',
  kUtf8Code = 256,
  kDryRunCode,
  kCheckCode,
  kInPlaceCode,
  kBackupCode,
  kReportCode,
  kVersionCode,
};

constexpr option kLongOptions[] = {
    {"utf8", no_argument, nullptr, kUtf8Code},
    {"dry-run", no_argument, nullptr, kDryRunCode},
    {"check", no_argument, nullptr, kCheckCode},
    {"in-place", no_argument, nullptr, kInPlaceCode},
    {"backup", optional_argument, nullptr, kBackupCode},
    {"report", required_argument, nullptr, kReportCode},
    {"help", no_argument, nullptr, kHelpCode},
    {"version", no_argument, nullptr, kVersionCode},
    {nullptr, 0, nullptr, 0},
};

// Why getopt_long refused `argument`, in our words.
std::string OptionProblem(std::string_view argument) {
  const std::string_view name = argument.substr(0, argument.find('='));
  if (name.size() > 2 && name.substr(0, 2) == "--") {
    for (const option& known : kLongOptions) {
      if (known.name == nullptr || std::string_view(known.name).rfind(name.substr(2), 0) != 0) continue;
      const std::string full = "--" + std::string(known.name);
      if (known.has_arg == no_argument) return "option '" + full + "' takes no value";
      return "option '" + full + "' needs a value";
    }
  }
  return "unknown option '" + std::string(name) + "'";
}

// Parses with the C library's getopt_long: long options as --name=value or
// any unambiguous start of a name; paths in order; `--` ends the options.
Options ParseArguments(const std::vector<std::string>& arguments) {
  Options options;
  const auto problem = [&options](std::string text) {
    if (options.problem.empty()) options.problem = std::move(text);
  };
  std::vector<std::string> texts = arguments;
  texts.insert(texts.begin(), "quorvane-cli");
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  // getopt keeps its place between calls: 0 starts it afresh (glibc and
  // mingw-w64 alike). We write our own messages.
  optind = 0;
  opterr = 0;
  const int argc = static_cast<int>(texts.size());
  for (int code; (code = getopt_long(argc, argv.data(), "-h", kLongOptions, nullptr)) != -1;) {
    switch (code) {
      case kPath:
        if (std::string_view(optarg) == "-") {
          problem("'-' is not a path here, as standard input and output are not used "
                  "(put it after -- to name a file called -)");
        }
        options.paths.emplace_back(optarg);
        break;
      case kHelpCode: options.help = true; break;
      case kVersionCode: options.version = true; break;
      case kUtf8Code: options.utf8 = true; break;
      case kDryRunCode:
        if (options.run.mode == RunMode::kWrite) options.run.mode = RunMode::kDryRun;
        break;
      case kCheckCode: options.run.mode = RunMode::kCheck; break;
      case kInPlaceCode: options.run.in_place = true; break;
      case kBackupCode:
        options.run.backup_suffix = PathFromUtf8(optarg != nullptr ? optarg : "~");
        if (options.run.backup_suffix.empty()) problem("the backup suffix must not be empty");
        break;
      case kReportCode:
        if (std::string_view(optarg) == "json") {
          options.json = true;
        } else if (std::string_view(optarg) == "text") {
          options.json = false;
        } else {
          problem("unknown report form '" + std::string(optarg) + "' (text or json)");
        }
        break;
      default: {
        // glibc sets optopt for long options too: the argument tells them apart.
        const std::string_view argument = argv[optind - 1];
        problem(argument.starts_with("--") ? OptionProblem(argument)
                                           : "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'");
        break;
      }
    }
  }
  for (int i = optind; i < argc; ++i) options.paths.emplace_back(argv[i]);
  const std::size_t expected = options.run.in_place ? 3 : 5;
  if (options.paths.size() != expected) {
    problem("expected " + std::to_string(expected) + " paths" +
            (options.run.in_place ? " with --in-place" : "") + ", got " +
            std::to_string(options.paths.size()));
  }
  options.run.list_changes = options.json;
  return options;
}

#ifdef _WIN32
// Text for a console goes through the wide-character call, so that it shows
// right whatever the console's code page; false when `stream` is no console.
bool WriteToConsole(std::FILE* stream, std::string_view text, bool utf8, int& error_number) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return false;
  const std::string converted = utf8 ? std::string() : Utf8FromWindows1252(text);
  const std::string_view bytes = utf8 ? text : std::string_view(converted);
  error_number = 0;
  if (bytes.empty()) return true;
  const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), size);
  for (std::size_t done = 0; done < wide.size();) {
    DWORD written = 0;
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 1 << 14));
    if (!WriteConsoleW(handle, wide.data() + done, piece, &written, nullptr) || written == 0) {
      error_number = EIO;
      return true;
    }
    done += written;
  }
  return true;
}
#endif

// Writes `text` (UTF-8 when `utf8`, else Windows-1252) whole and flushes it.
// Returns 0, or the errno value of a failed write or flush.
int WriteAll(std::FILE* stream, std::string_view text, bool utf8) {
#ifdef _WIN32
  if (int error_number = 0; WriteToConsole(stream, text, utf8, error_number)) return error_number;
#else
  static_cast<void>(utf8);  // a terminal here takes the bytes as they are
#endif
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

void ReportError(std::FILE* out, std::FILE* err, const GenerationError& error, const Options& options) {
  const bool utf8 = options.utf8;
  std::string text = utf8 ? "Error " + std::to_string(error.number()) + ": " +
                                WithLfLineEnds(error.Utf8Description())
                          : std::string(error.what());
  text += "\n";
  // What the run did before it stopped, on a line of its own.
  if (!error.note().empty()) text += (utf8 ? error.Utf8Note() : error.note()) + "\n";
  WriteAll(err, text, utf8);
  if (options.json) WriteAll(out, JsonError(error), true);
}

int UsageError(std::FILE* err, std::string_view problem) {
  // The problem may quote an argument: its controls are escaped as a path's.
  WriteAll(err, "quorvane-cli: " + EscapeControls(problem) + "\n" + std::string(kUsage), true);
  return kExitUsage;
}

// Help and version texts: a failed write is an error, as for the report.
int WriteInformation(std::FILE* out, std::FILE* err, std::string_view text) {
  const int error_number = WriteAll(out, text, true);
  if (error_number == 0) return kExitSuccess;
  WriteAll(err, "quorvane-cli: cannot write to standard output: " + SystemErrorText(error_number) + "\n",
           true);
  return kExitRunFailed;
}

// The lines --check adds to the text report: which new files would change.
std::string CheckLines(const RunPaths& paths, const RunOutcome& outcome, bool utf8) {
  std::string lines;
  const auto line = [&](std::string_view role, const std::filesystem::path& path, bool changes) {
    const ErrorDescription text =
        ErrorDescription("The " + std::string(role) + " '")
            .Path(path)
            .Text(changes ? "' would change." : "' would not change.");
    lines += (utf8 ? text.Utf8() : text.Windows1252()) + (utf8 ? "\n" : "\r\n");
  };
  line(kNewDatRole, paths.new_dat, outcome.dat.would_change);
  line(kNewDisRole, paths.new_dis, outcome.dis.would_change);
  return lines;
}

// Writes the outcome as the options ask; returns 0 or the errno value.
int WriteOutcome(std::FILE* out, const Options& options, const RunPaths& paths,
                 const RunOutcome& outcome) {
  if (options.json) {
    return WriteJsonOutcome(outcome, paths, options.run.mode == RunMode::kCheck,
                            [out](std::string_view text) { return WriteAll(out, text, true); });
  }
  if (options.run.mode != RunMode::kCheck) {
    // Written as it stands unless converted: a copy of megabytes costs
    // their page faults.
    return options.utf8 ? WriteAll(out, Utf8Report(outcome.report), true)
                        : WriteAll(out, outcome.report, false);
  }
  std::string report = options.utf8 ? Utf8Report(outcome.report) : outcome.report;
  if (!options.utf8 && !report.ends_with("\r\n")) report += "\r\n";
  report += CheckLines(paths, outcome, options.utf8);
  return WriteAll(out, report, options.utf8);
}

}  // namespace

int RunCli(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  const Options options = ParseArguments(arguments);
#ifdef _WIN32
  const bool help = options.help || (arguments.size() == 1 && arguments[0] == "/?");
#else
  const bool help = options.help;
#endif
  if (help) return WriteInformation(out, err, std::string(kUsage) + "\n" + std::string(kHelp));
  if (options.version) return WriteInformation(out, err, kVersion);
  if (!options.problem.empty()) return UsageError(err, options.problem);

  const std::vector<std::string>& paths = options.paths;
  const auto path = [&paths](std::size_t index) { return PathFromUtf8(paths[index]); };
  const RunPaths run_paths =
      options.run.in_place ? RunPaths{path(0), path(1), path(1), path(2), path(2)}
                       : RunPaths{path(0), path(1), path(2), path(3), path(4)};
  try {
    const RunOutcome outcome = RunGeneration(run_paths, options.run);
    if (const int error_number = WriteOutcome(out, options, run_paths, outcome); error_number != 0) {
      // Only a run that wrote has files to name.
      if (options.run.mode != RunMode::kWrite) throw ReportNotWrittenError(SystemErrorText(error_number));
      throw ReportNotWrittenError(SystemErrorText(error_number), run_paths.new_dat, run_paths.new_dis);
    }
    if (options.run.mode == RunMode::kCheck && (outcome.dat.would_change || outcome.dis.would_change)) {
      return kExitWouldChange;
    }
    return kExitSuccess;
  } catch (const GenerationError& error) {
    ReportError(out, err, error, options);
    return kExitRunFailed;
  }
}

}  // namespace quorvane
