#include "cli/cli_app.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "cli/backup_control.h"
#include "cli/console_output.h"
#include "cli/json_writer.h"
#include "cli/unified_diff.h"
#include "errors/generation_error.h"
#include "generate/file_roles.h"
#include "io/native_file.h"
#include "io/native_path.h"
#include "run/generation_run.h"
#include "text/escaped_controls.h"
#include "text/utf8_from_windows1252.h"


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
    "      --utf8             UTF-8 with LF line ends for the report and messages,\n"
    "                         whatever the locale\n"
    "      --dry-run          make every check of a run, but write and create nothing\n"
    "                         (a new file the runner may not write is an error)\n"
    "      --check            read the new paths and exit 3 when either would\n"
    "                         change, 0 when both already hold the new files;\n"
    "                         writes nothing, and needs only read access to them\n"
    "      --diff             as --check, but show in place of the report what would\n"
    "                         change: a unified diff of each new file against the\n"
    "                         file now at its path, 3 lines of context\n"
    "      --in-place         rewrite DAT and DIS themselves: both or neither\n"
    "  -b, --backup[=CONTROL] keep each file a new path holds, made before either\n"
    "                         file is replaced; CONTROL (default: VERSION_CONTROL,\n"
    "                         else existing) is none or off: no backups; numbered\n"
    "                         or t: NAME.~N~; existing or nil: numbered if NAME\n"
    "                         has numbered backups, else simple; simple or never:\n"
    "                         NAME followed by the suffix\n"
    "  -S, --suffix=SUFFIX    the suffix of simple backups (default:\n"
    "                         SIMPLE_BACKUP_SUFFIX, else ~); implies --backup\n"
    "      --report=FORM      text (the default) or json: one JSON object on\n"
    "                         standard output, an error's too\n"
    "  -q, --quiet            write nothing to standard output (no report): only\n"
    "                         errors and the exit status tell how the run went\n"
    "  -h, -?, --help         show this text and exit (wherever it stands before --);\n"
    "                         on Windows /? too\n"
    "      --version          show the version and exit (likewise)\n"
    "      --                 end of options: later arguments are paths, even - or --help\n"
    "\n"
    "Options may be shortened to any unambiguous start (--dry for --dry-run).\n"
    "\n"
    "Prints which identifiers each file gained and lost. On Linux and macOS the\n"
    "report and the messages follow the locale: every line ends in LF, and the\n"
    "text is UTF-8 when the locale's character set is UTF-8, else the record\n"
    "files' own Windows-1252 bytes. On Windows they are Windows-1252 text, byte\n"
    "for byte as the window shows them: report lines end in CR LF (the last line\n"
    "has none when nothing was removed). In Windows-1252 a character of a path\n"
    "outside it becomes '?'. With --utf8 the report and the error line are\n"
    "UTF-8, every line ends in LF, and paths appear exactly as given.\n"
    "\n"
    "A path of - is refused, as standard input and output are never used; put\n"
    "it after -- to name a file called -.\n"
    "\n"
    "Exit status: 0 done (with --check or --diff: nothing would change), 1\n"
    "stopped by an error (\"Error <number>: <description>\" on standard error),\n"
    "2 wrong usage, 3 with --check or --diff: a new path would change.\n"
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
  bool utf8 = false;          // --utf8 or a UTF-8 environment
  bool lf_line_ends = false;  // --utf8 or an environment that ends lines in LF
  bool json = false;
  bool quiet = false;  // nothing on standard output: the exit status tells
  bool diff = false;   // the changes as a unified diff, in place of the report
  BackupRequest backup;
  RunOptions run;
  std::vector<std::string> paths;
  std::string problem;  // the first usage error; empty when there is none
};

enum OptionCode {
  kPath = 1,  // a path before `--`, in order (the option string's leading '-')
  kHelpCode = 'h',
  kQuietCode = 'q',
  kBackupCode = 'b',
  kSuffixCode = 'S',
  kUtf8Code = 256,
  kDryRunCode,
  kCheckCode,
  kDiffCode,
  kInPlaceCode,
  kReportCode,
  kVersionCode,
};

constexpr option kLongOptions[] = {
    {"utf8", no_argument, nullptr, kUtf8Code},
    {"dry-run", no_argument, nullptr, kDryRunCode},
    {"check", no_argument, nullptr, kCheckCode},
    {"diff", no_argument, nullptr, kDiffCode},
    {"in-place", no_argument, nullptr, kInPlaceCode},
    {"backup", optional_argument, nullptr, kBackupCode},
    {"suffix", required_argument, nullptr, kSuffixCode},
    {"report", required_argument, nullptr, kReportCode},
    {"quiet", no_argument, nullptr, kQuietCode},
    {"help", no_argument, nullptr, kHelpCode},
    {"version", no_argument, nullptr, kVersionCode},
    {nullptr, 0, nullptr, 0},
};

// The short options, after the leading '-' that keeps paths in order.
constexpr char kShortOptions[] = "-hqbS:";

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
Options ParseArguments(const std::vector<std::string>& arguments, const CliEnvironment& environment) {
  Options options;
  options.utf8 = environment.utf8_text;
  options.lf_line_ends = environment.lf_line_ends;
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
  for (int code; (code = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr)) != -1;) {
    switch (code) {
      case kPath:
#ifdef _WIN32
        // Windows' own way to ask for help; elsewhere a path like any other.
        if (std::string_view(optarg) == "/?") {
          options.help = true;
          break;
        }
#endif
        if (std::string_view(optarg) == "-") {
          problem("'-' is not a path here, as standard input and output are not used "
                  "(put it after -- to name a file called -)");
        }
        options.paths.emplace_back(optarg);
        break;
      case kHelpCode: options.help = true; break;
      case kVersionCode: options.version = true; break;
      case kUtf8Code:
        options.utf8 = true;
        options.lf_line_ends = true;
        break;
      case kQuietCode: options.quiet = true; break;
      case kDryRunCode:
        if (options.run.mode == RunMode::kWrite) options.run.mode = RunMode::kDryRun;
        break;
      case kCheckCode: options.run.mode = RunMode::kCheck; break;
      case kDiffCode: options.diff = true; break;
      case kInPlaceCode: options.run.in_place = true; break;
      case kBackupCode:
        options.backup.requested = true;
        if (optarg != nullptr) options.backup.control = optarg;
        break;
      case kSuffixCode:
        options.backup.requested = true;
        options.backup.suffix = optarg;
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
        const std::string short_name = "-" + std::string(1, static_cast<char>(optopt));
        if (argument.starts_with("--")) {
          problem(OptionProblem(argument));
        } else if (optopt == '?') {  // -?, as DOS programs ask for help
          options.help = true;
        } else if (optopt == kSuffixCode) {  // the one short option with a value
          problem("option '" + short_name + "' needs a value");
        } else {
          problem("unknown option '" + short_name + "'");
        }
        break;
      }
    }
  }
  for (int i = optind; i < argc; ++i) options.paths.emplace_back(argv[i]);
  if (options.diff) {
    if (options.json) problem("--diff and --report=json cannot be combined");
    options.run.mode = RunMode::kCheck;
    options.run.keep_new_files = true;
  }
  if (std::string backup_problem = ChooseBackup(options.backup, environment, options.run.backup);
      !backup_problem.empty()) {
    problem(std::move(backup_problem));
  }
  const std::size_t expected = options.run.in_place ? 3 : 5;
  if (options.paths.size() != expected) {
    problem("expected " + std::to_string(expected) + " paths" +
            (options.run.in_place ? " with --in-place" : "") + ", got " +
            std::to_string(options.paths.size()));
  }
  options.run.list_changes = options.json;
  return options;
}

// Writes `text` (UTF-8 when `utf8`, else Windows-1252) whole and flushes it;
// a console gets it as UTF-16. Returns 0, or the errno value of a failed
// write or flush.
int WriteAll(std::FILE* stream, std::string_view text, bool utf8) {
  if (IsConsole(stream)) return WriteToConsole(stream, text, utf8);
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0) {
    return 0;
  }
  return errno != 0 ? errno : EIO;
}

// CR LF pairs become LF (a lone CR stays).
std::string WithLfLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  }
  return out;
}

// Windows-1252 text, with CR LF line ends or none, as the options show it:
// in UTF-8 or as it is, and with LF line ends if so.
std::string Shown(std::string_view windows1252, const Options& options) {
  const std::string text = options.utf8 ? Utf8FromWindows1252(windows1252) : std::string(windows1252);
  return options.lf_line_ends ? WithLfLineEnds(text) : text;
}

// The report as shown with LF line ends: every line, the last one too, ends
// in LF.
std::string ReportWithLfLineEnds(std::string_view windows1252_report, const Options& options) {
  std::string report = Shown(windows1252_report, options);
  if (!report.empty() && report.back() != '\n') report += '\n';
  return report;
}

void ReportError(std::FILE* out, std::FILE* err, const GenerationError& error, const Options& options) {
  const bool utf8 = options.utf8;
  // In UTF-8 the record files' undefined bytes are C1 controls, which a
  // terminal could act on: escaped, as a path's controls are.
  std::string text = utf8 ? "Error " + std::to_string(error.number()) + ": " +
                                EscapeC1Controls(error.Utf8Description())
                          : std::string(error.what());
  if (options.lf_line_ends) text = WithLfLineEnds(text);
  text += "\n";
  // What the run did before it stopped, on a line of its own.
  if (!error.note().empty()) {
    const std::string note = utf8 ? EscapeC1Controls(error.Utf8Note()) : error.note();
    text += (options.lf_line_ends ? WithLfLineEnds(note) : note) + "\n";
  }
  WriteAll(err, text, utf8);
  if (options.json && !options.quiet) WriteAll(out, JsonError(error), true);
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
std::string CheckLines(const RunPaths& paths, const RunOutcome& outcome, const Options& options) {
  std::string lines;
  const auto line = [&](std::string_view role, const std::filesystem::path& path, bool changes) {
    const ErrorDescription text =
        ErrorDescription("The " + std::string(role) + " '")
            .Path(path)
            .Text(changes ? "' would change." : "' would not change.");
    lines += (options.utf8 ? text.Utf8() : text.Windows1252()) + (options.lf_line_ends ? "\n" : "\r\n");
  };
  line(kNewDatRole, paths.new_dat, outcome.dat.would_change);
  line(kNewDisRole, paths.new_dis, outcome.dis.would_change);
  return lines;
}

// What --diff shows: a unified diff of each new file against what its path
// holds now, the file's lines shown as the report's.
std::string DiffText(const RunPaths& paths, const RunOutcome& outcome, const Options& options) {
  std::string text;
  const std::string line_end = options.lf_line_ends ? "\n" : "\r\n";
  const auto file = [&](const std::filesystem::path& path, const KeptFile& kept) {
    const std::string hunks = UnifiedDiffHunks(kept.current, kept.next);
    if (hunks.empty()) return;
    for (const ErrorDescription& header :
         {ErrorDescription("--- ").Path(path), ErrorDescription("+++ ").Path(path).Text(" (new)")}) {
      text += (options.utf8 ? header.Utf8() : header.Windows1252()) + line_end;
    }
    text += Shown(hunks, options);
  };
  file(paths.new_dat, outcome.dat.kept);
  file(paths.new_dis, outcome.dis.kept);
  return text;
}

// Writes the outcome as the options ask; returns 0 or the errno value.
int WriteOutcome(std::FILE* out, const Options& options, const RunPaths& paths,
                 const RunOutcome& outcome) {
  if (options.json) {
    return WriteJsonOutcome(outcome, paths, options.run.mode == RunMode::kCheck,
                            [out](std::string_view text) { return WriteAll(out, text, true); });
  }
  if (options.diff) return WriteAll(out, DiffText(paths, outcome, options), options.utf8);
  if (options.run.mode != RunMode::kCheck) {
    // Written as it stands unless converted: a copy of megabytes costs
    // their page faults.
    return options.lf_line_ends ? WriteAll(out, ReportWithLfLineEnds(outcome.report, options), options.utf8)
                                : WriteAll(out, outcome.report, false);
  }
  std::string report = options.lf_line_ends ? ReportWithLfLineEnds(outcome.report, options)
                                             : Shown(outcome.report, options);
  if (!options.lf_line_ends && !report.ends_with("\r\n")) report += "\r\n";
  report += CheckLines(paths, outcome, options);
  return WriteAll(out, report, options.utf8);
}

}  // namespace

int RunCli(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err,
           const CliEnvironment& environment) {
  const Options options = ParseArguments(arguments, environment);
  // A console is given the text itself, in UTF-16 (see WriteAll): made in
  // UTF-8, with paths exactly as given, and line ends as the options say.
  Options for_out = options;
  Options for_err = options;
  for_out.utf8 = options.utf8 || IsConsole(out);
  for_err.utf8 = options.utf8 || IsConsole(err);
  if (options.help) return WriteInformation(out, err, std::string(kUsage) + "\n" + std::string(kHelp));
  if (options.version) return WriteInformation(out, err, kVersion);
  if (!options.problem.empty()) return UsageError(err, options.problem);

  const std::vector<std::string>& paths = options.paths;
  const auto path = [&paths](std::size_t index) { return PathFromUtf8(paths[index]); };
  const RunPaths run_paths =
      options.run.in_place ? RunPaths{path(0), path(1), path(1), path(2), path(2)}
                       : RunPaths{path(0), path(1), path(2), path(3), path(4)};
  try {
    const RunOutcome outcome = RunGeneration(run_paths, options.run);
    const int error_number = options.quiet ? 0 : WriteOutcome(out, for_out, run_paths, outcome);
    if (error_number != 0) {
      // Only a run that wrote has files to name.
      if (options.run.mode != RunMode::kWrite) throw ReportNotWrittenError(SystemErrorText(error_number));
      throw ReportNotWrittenError(SystemErrorText(error_number), run_paths.new_dat, run_paths.new_dis);
    }
    if (options.run.mode == RunMode::kCheck && (outcome.dat.would_change || outcome.dis.would_change)) {
      return kExitWouldChange;
    }
    return kExitSuccess;
  } catch (const GenerationError& error) {
    ReportError(out, err, error, for_err);
    return kExitRunFailed;
  }
}

}  // namespace quorvane
