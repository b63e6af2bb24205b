// The window's path boxes, run by keyboard_run_test.sh on a virtual display:
// the real window with settings in memory. A path too long for its box shows
// its end, and the whole path as the box's tip, from the start on and after
// each drop and each move of the focus out of the box; one that fits shows
// from its start. Alt+Backspace never undoes typing in a box, and a label's
// access key moves to no box during a run. Prints each failure; exits 1
// after any.

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "testing/memory_settings_store.h"
#include "ui/win32/main_window.h"
#include "ui/win32/wide_text.h"
#include "ui/win32/window_test_support.h"

namespace {

using quorvane::win32::Boxes;
using quorvane::win32::Drop;
using quorvane::win32::MainWindow;
using quorvane::win32::Pump;
using quorvane::win32::TextOf;

quorvane::win32::Checks Check("path_box_test");

const std::wstring kDeepFolder =
    L"Z:\\projects\\catchments\\north basin\\2026 calibration\\scenario B\\kirn model\\";

// The first character the box shows.
int FirstShown(HWND box) { return static_cast<int>(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0)); }

// Whether the box shows the end of its text, filling at least half its room:
// not its last few characters only.
bool ShowsEnd(HWND box) {
  const std::wstring text = TextOf(box);
  const int first = FirstShown(box);
  RECT room{};
  SendMessageW(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
  HDC context = GetDC(box);
  const HGDIOBJ old = SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)));
  SIZE shown{};
  GetTextExtentPoint32W(context, text.c_str() + first, static_cast<int>(text.size()) - first, &shown);
  SelectObject(context, old);
  ReleaseDC(box, context);
  const LONG width = room.right - room.left;
  return first > 0 && shown.cx <= width && shown.cx > width / 2;
}

// The tip the window gives `box`, as the tooltip asks for it when due.
std::wstring TipOf(HWND window, HWND box) {
  HWND tips = nullptr;
  while ((tips = FindWindowExW(nullptr, tips, TOOLTIPS_CLASSW, nullptr)) != nullptr) {
    if (GetWindow(tips, GW_OWNER) == window) break;
  }
  if (tips == nullptr) return L"(no tooltip)";
  NMTTDISPINFOW info{};
  info.hdr.hwndFrom = tips;
  info.hdr.idFrom = reinterpret_cast<UINT_PTR>(box);
  info.hdr.code = TTN_GETDISPINFOW;
  SendMessageW(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
  return info.lpszText != nullptr ? info.lpszText : L"(no text)";
}

}  // namespace

int wmain() {
  auto settings = std::make_unique<quorvane::MemorySettingsStore>();
  const std::wstring long_xml = kDeepFolder + L"gis\\export of control points.xml";
  const std::wstring long_dis = kDeepFolder + L"input\\kirn discharge.dis";
  settings->Write("InXMLFile", quorvane::Utf8FromWide(long_xml));
  settings->Write("InDISFile", quorvane::Utf8FromWide(long_dis));
  settings->Write("InDATFile", "Z:\\m\\in.dat");
  quorvane::win32::TestWindow test(std::move(settings));
  MainWindow& window = test.window();
  if (!window.Show()) return 1;
  SetForegroundWindow(window.window());
  Pump(window);
  const std::vector<HWND> boxes = Boxes(window.window());
  Check(boxes.size() == 5, "the window has not five boxes");
  if (boxes.size() != 5) return 1;
  HWND xml = boxes[0], dis = boxes[1], dat = boxes[2], new_dat = boxes[4];

  Check(ShowsEnd(xml) && ShowsEnd(dis), "a long saved path does not show its end at the start");
  Check(FirstShown(dat) == 0, "a short saved path does not show from its start");
  Check(TipOf(window.window(), xml) == long_xml, "a long path's box has not the whole path as its tip");
  Check(TipOf(window.window(), dat).empty(), "a box showing its whole path has a tip");

  const std::wstring long_dat = kDeepFolder + L"input\\kirn stations.dat";
  Drop(window.window(), dat, {long_dat});
  Check(ShowsEnd(dat), "a long dropped path does not show its end");
  Drop(window.window(), xml, {L"Z:\\m\\export.xml"});
  Check(FirstShown(xml) == 0, "a short path dropped on a box that showed an end does not show from its start");

  // A box with the focus stays as the user has it; left for another box, it
  // shows the end again.
  SetFocus(dis);
  SendMessageW(dis, EM_SETSEL, 0, 0);
  Pump(window);
  Check(FirstShown(dis) == 0, "the test could not show the start of a box with the focus");
  Drop(window.window(), dis, {long_dis});
  Pump(window);
  Check(GetFocus() != dis || FirstShown(dis) == 0, "a drop scrolled the box with the focus");
  SetFocus(new_dat);
  Pump(window);
  Check(ShowsEnd(dis), "a box left for another does not show its end again");

  // The system's undo (Alt+Backspace, as the keyboard sends it) leaves the
  // typing in the box.
  SendMessageW(new_dat, EM_SETSEL, 0, -1);
  SendMessageW(new_dat, WM_CHAR, L'x', 1);
  constexpr LPARAM kAltDown = 1L << 29;
  // Wine's box reads Alt from another bit as well.
  PostMessageW(new_dat, WM_SYSKEYDOWN, VK_BACK, kAltDown | 0x2000 | 1);
  Pump(window);
  Check(TextOf(new_dat) == L"x", "Alt+Backspace undid typing in a box");

  // During a run the focus rests in no box, whatever the access key.
  window.OnGenerate();
  PostMessageW(GetFocus(), WM_SYSCHAR, L'x', kAltDown | 1);
  Pump(window);
  Check(std::find(boxes.begin(), boxes.end(), GetFocus()) == boxes.end(),
        "an access key moved the focus to a box during a run");
  Check(test.EndRun(), "the window did not close after the run");
  return Check.Finish();
}
