#include "ui/application_start.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace quorvane {
namespace {

struct HeldMessage {
  QtMsgType type;
  QString text;
};

// Qt's messages while the application starts, shown once it has started.
std::vector<HeldMessage>* held_messages = nullptr;

std::string NoWindowLine() {
  std::string line = "quorvane: the window needs a graphical session";
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    line += ", and neither DISPLAY nor WAYLAND_DISPLAY is set";
  } else if (!held_messages->empty()) {
    // Qt's first word on it, such as which display it could not reach.
    line += ", and none could be opened (" + held_messages->front().text.trimmed().toStdString() + ")";
  }
  return line + "; quorvane-cli does the same job from the command line\n";
}

void HoldMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type != QtFatalMsg) {
    held_messages->push_back({type, text});
    return;
  }
  // Qt aborts once this returns: end here instead, as after an error.
  std::fputs(NoWindowLine().c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

std::unique_ptr<QApplication> StartApplication(int& argc, char** argv) {
  std::vector<HeldMessage> messages;
  held_messages = &messages;
  const QtMessageHandler previous = qInstallMessageHandler(HoldMessage);
  auto application = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(previous);
  held_messages = nullptr;
  for (const HeldMessage& message : messages) {
    switch (message.type) {
      case QtDebugMsg: qDebug("%s", qUtf8Printable(message.text)); break;
      case QtInfoMsg: qInfo("%s", qUtf8Printable(message.text)); break;
      case QtWarningMsg: qWarning("%s", qUtf8Printable(message.text)); break;
      default: qCritical("%s", qUtf8Printable(message.text)); break;
    }
  }
  return application;
}

}  // namespace quorvane
