// Times the Windows window's report box for a long report: from the report
// as the run returns it (Windows-1252 bytes) to the box on the screen,
// painted; then going to its last line, selecting every line and copying
// them. Reports 200,000 lines by default, each time the best of five. Run
// under Wine on a virtual X display (Xvfb) or on Windows.
//
// Usage: quorvane-win32-report-box-benchmark.exe [LINES]
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "testing/sample_report.h"
#include "ui/run_session.h"
#include "ui/win32/report_box.h"
#include "ui/win32/wide_text.h"

namespace {

// Lets the box handle what it was sent, painting included.
void HandlePending() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

double Seconds(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  HandlePending();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
  const std::string report = quorvane::MakeSampleReport(lines);
  double show = 1e9, to_end = 1e9, select = 1e9, copy = 1e9;
  for (int round = 0; round < 5; ++round) {
    quorvane::win32::ReportBox* box = nullptr;
    show = std::min(show, Seconds([&] {
      const quorvane::MessageView message = quorvane::ReportMessage(report);
      box = new quorvane::win32::ReportBox(nullptr, quorvane::WideFromUtf8(message.caption),
                                           quorvane::WideFromUtf8(message.text));
    }));
    to_end = std::min(to_end, Seconds([&] {
      SendMessageW(box->list(), WM_KEYDOWN, VK_END, 0);
      UpdateWindow(box->window());
    }));
    select = std::min(select, Seconds([&] { box->SelectAll(); }));
    copy = std::min(copy, Seconds([&] { box->CopySelection(); }));
    delete box;
  }
  std::printf("report box, %d lines: shown %.3f s, at its last line %.3f s, all selected %.3f s, "
              "copied %.3f s (best of 5)\n", lines, show, to_end, select, copy);
  return 0;
}
