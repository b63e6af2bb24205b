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

#include "testing/sample_report.h"
#include "ui/qt_dialogs.h"
#include "ui/run_session.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
  const std::string report = quorvane::MakeSampleReport(lines);
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    QElapsedTimer timer;
    timer.start();
    const quorvane::MessageView message = quorvane::ReportMessage(report);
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
