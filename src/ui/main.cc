#include <QApplication>

#include "io/process_setup.h"
#include "ui/main_window.h"

// The program takes no arguments of its own; QApplication takes its own.
int main(int argc, char** argv) {
  quorvane::SetUpProcess();
  QApplication application(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("quorvane"));
  quorvane::MainWindow window;
  window.show();
  return application.exec();
}
