#include <QApplication>

#include "io/native_file.h"
#include "ui/form1.h"

// The program takes no arguments of its own; QApplication takes its own.
int main(int argc, char** argv) {
  quorvane::ReturnLargeBlocksPromptly();
  quorvane::ReportFileSizeLimitAsError();
  QApplication application(argc, argv);
  QGuiApplication::setDesktopFileName(QStringLiteral("quorvane"));
  quorvane::Form1 window;
  window.show();
  return application.exec();
}
