/*
 * Answers help and version requests, rejects wrong usage, and otherwise opens the main window and
 * runs Qt's event loop. The command line is parsed before a QApplication exists; Qt's own options
 * are declared there only so that they pass as known, and argv is left as it was for QApplication
 * to read. Process set-up comes before all of this.
 */
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include "io/process_setup.h"
#include "ui/application_start.h"
#include "ui/main_window.h"

namespace {

constexpr const char* kHelp =
    "Usage: quorvane [--help | --version]\n"
    "Opens the window that keeps KIRN .DAT and .DIS input files in line with a\n"
    "GIS export: five path boxes and the button that generates the new files.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Qt's own options, such as -platform and -style, are passed on to Qt.\n"
    "Exit status: 0 after the report or when closed without a run, 1 after an\n"
    "error box or without a graphical session, 2 for wrong usage.\n"
    "\n"
    "Full documentation: man quorvane\n";

// Adjacent literals are joined at compile time, so QUORVANE_VERSION has to expand to a string
// literal.
constexpr const char* kVersion =
    "quorvane " QUORVANE_VERSION "\n"
    "Copyright (C) 2026 The Quorvane developers\n"
    "License: MIT <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Qt's own options, which QApplication takes off the command line later:
// those with a value, then flags.
constexpr const char* kQtValueOptions[] = {"platform", "platformpluginpath", "platformtheme",
                                           "plugin", "qwindowgeometry", "qwindowicon",
                                           "qwindowtitle", "style", "stylesheet", "display",
                                           "geometry", "session"};
// A flag listed among the value options instead would swallow the argument after it.
constexpr const char* kQtFlags[] = {"reverse", "nograb", "dograb", "sync", "widgetcount"};

enum class Parsed { kRun, kHelp, kVersion, kWrongUsage };

// Reads the command line before any window or display is asked for, so that
// --help and --version answer anywhere.
Parsed ParseCommandLine(int argc, char** argv, QString& error) {
  // The program name stays in as the first element, because the parser skips that one.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  // Qt's options are single-dash words ("-platform offscreen").
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help(QStringLiteral("help"));
  const QCommandLineOption version(QStringLiteral("version"));
  parser.addOption(help);
  parser.addOption(version);
  for (const char* name : kQtValueOptions) {
    // The non-empty value name is what makes an option take a value. Without it, "offscreen" in
    // "-platform offscreen" would count as a positional argument and be refused below.
    parser.addOption(
        QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
  }
  for (const char* name : kQtFlags) parser.addOption(QCommandLineOption(QString::fromLatin1(name)));
  // Unlike process(), parse() only reports failure, which leaves the message and the exit status
  // to main.
  if (!parser.parse(arguments)) {
    error = parser.errorText();
    return Parsed::kWrongUsage;
  }
  // Checked before the help flag, so "--help extra" is wrong usage.
  if (!parser.positionalArguments().isEmpty()) {
    error = QStringLiteral("unexpected argument '%1': the window takes no paths")
                .arg(parser.positionalArguments().first());
    return Parsed::kWrongUsage;
  }
  if (parser.isSet(help)) return Parsed::kHelp;
  if (parser.isSet(version)) return Parsed::kVersion;
  return Parsed::kRun;
}

}  // namespace

int main(int argc, char** argv) {
  quorvane::SetUpProcess();
  QString error;
  switch (ParseCommandLine(argc, argv, error)) {
    case Parsed::kHelp:
      std::fputs(kHelp, stdout);
      // Output may sit in the buffer until now, so a failed write can first show here; it gives
      // status 1.
      return std::fflush(stdout) == 0 ? 0 : 1;
    case Parsed::kVersion:
      std::fputs(kVersion, stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case Parsed::kWrongUsage:
      std::fprintf(stderr, "quorvane: %s\nTry 'quorvane --help' for more information.\n",
                   error.toLocal8Bit().constData());
      return 2;
    case Parsed::kRun:
      break;
  }
  // Declared before the window and so destroyed after it, as widgets need a living QApplication.
  const std::unique_ptr<QApplication> application = quorvane::StartApplication(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("quorvane"));
  quorvane::MainWindow window;
  window.show();
  const int status = application->exec();
  // A non-zero status from the event loop wins; otherwise the window's own status is returned.
  return status != 0 ? status : window.ExitStatus();
}
