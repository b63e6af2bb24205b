// Times showing a run's report box: from the report as the run returns it
// (Windows-1252 bytes) to the box on the screen, painted. Reports 200,000 lines by default (about what a run of
// 500,000 control points with many changes gives), each time the best of
// five. Run on Qt's offscreen platform, or under Xvfb for a real display.
//
// Usage: quorvane-report-box-benchmark [LINES]
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "ui/qt_dialogs.h"
#include "ui/window_model.h"

namespace {

// A report of `lines` lines shaped like the real one: headers, then
// identifiers right-justified to six characters.
std::string MakeReport(int lines) {
  std::string report = "The following CP IDs were added to DAT file:";
  for (int i = 1; i < lines / 2; ++i) report += "\r\n" + std::string(6 - std::to_string(i).size(), ' ') + std::to_string(i);
  report += "\r\nThe following CP IDs were removed from DAT file:";
  for (int i = lines / 2 + 1; i < lines; ++i) report += "\r\n" + std::to_string(900000 + i);
  return report;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
  const std::string report = MakeReport(lines);
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    QElapsedTimer timer;
    timer.start();
    const quorvane::MessageView message = quorvane::WindowModel::ReportMessage(report);
    const std::unique_ptr<QDialog> box = quorvane::CreateMessageDialog(
        nullptr, quorvane::MessageKind::kReport, QString::fromStdString(message.caption),
        QString::fromStdString(message.text));
    box->show();
    if (!QTest::qWaitForWindowExposed(box.get())) return 1;
    box->repaint();
    QApplication::processEvents();
    best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e9);
    box->close();
  }
  std::printf("report box, %d lines: %.3f s (best of 5)\n", lines, best);
  return 0;
}
