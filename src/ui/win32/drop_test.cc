// The window's handling of dropped files, run by keyboard_run_test.sh on a
// virtual display (windows need one under Wine): the real window with test
// dialogs, a run that waits for the test, and settings in memory. The drop
// itself is the message the system sends (WM_DROPFILES), made here, since no
// drag source exists there. Prints each failure; exits 1 after any.

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "testing/memory_settings_store.h"
#include "ui/win32/main_window.h"
#include "ui/win32/wide_text.h"

namespace {

using quorvane::win32::MainWindow;

int failures = 0;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::printf("drop_test: %s\n", what);
  ++failures;
}

class NoDialogs : public quorvane::win32::WindowDialogs {
 public:
  std::optional<std::wstring> BrowseForFile(HWND, bool, const std::wstring&, const std::wstring&,
                                            const quorvane::BoxLayout&) override {
    return std::nullopt;
  }
  void ShowMessage(HWND, const quorvane::MessageView&) override {}
};

std::wstring TextOf(HWND control) {
  wchar_t text[1024] = {};
  GetWindowTextW(control, text, 1024);
  return text;
}

// The path boxes, in the order they were made (the window's box order).
std::vector<HWND> Boxes(HWND window) {
  std::vector<HWND> boxes;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t kind[16] = {};
    GetClassNameW(child, kind, 16);
    if (_wcsicmp(kind, L"Edit") == 0) boxes.push_back(child);
  }
  return boxes;
}

// Sends `window` the drop of `files` at the middle of `onto`.
void Drop(HWND window, HWND onto, const std::vector<std::wstring>& files) {
  RECT place{};
  GetWindowRect(onto, &place);
  POINT at = {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
  ScreenToClient(window, &at);
  std::wstring names;
  for (const std::wstring& file : files) names += file + L'\0';
  names += L'\0';
  const std::size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GHND, bytes);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->pt = at;
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

}  // namespace

int wmain() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  auto settings = std::make_unique<quorvane::MemorySettingsStore>();
  const quorvane::MemorySettingsStore& saved = *settings;
  std::atomic<bool> release{false};
  MainWindow window(std::make_unique<NoDialogs>(),
                    [&release](const quorvane::RunPaths&, quorvane::RunMonitor&) {
                      while (!release) Sleep(10);
                      return std::string("report\r\n");
                    },
                    std::move(settings));
  if (!window.Show()) return 1;
  const std::vector<HWND> boxes = Boxes(window.window());
  Check(boxes.size() == 5, "the window has not five boxes");
  if (boxes.size() != 5) return 1;
  HWND dat = boxes[2];  // the input .DAT file's box
  const std::wstring chosen = L"Z:\\模型 数据\\kirn.dat";
  const std::wstring before = TextOf(boxes[0]);

  Check((GetWindowLongPtrW(window.window(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0,
        "the window does not take dropped files");
  Drop(window.window(), dat, {chosen});
  Check(TextOf(dat) == chosen, "one file dropped on a box is not its text");
  Check(saved.values().count("InDATFile") == 1 &&
            saved.values().at("InDATFile") == quorvane::Utf8FromWide(chosen),
        "a dropped path is not saved as a browsed one is");
  Drop(window.window(), boxes[0], {L"Z:\\a.xml", L"Z:\\b.xml"});
  Check(TextOf(boxes[0]) == before, "two files dropped changed a box");

  window.OnGenerate();
  Check((GetWindowLongPtrW(window.window(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) == 0,
        "the window takes dropped files during a run");
  Drop(window.window(), boxes[0], {L"Z:\\during.xml"});
  Check(TextOf(boxes[0]) == before, "a file dropped during a run changed a box");
  release = true;
  for (int i = 0; i < 500 && window.window() != nullptr; ++i) {
    Pump();
    Sleep(10);
  }
  Check(window.window() == nullptr, "the window did not close after the run");
  CoUninitialize();
  std::printf("drop_test: %s\n", failures == 0 ? "passed" : "FAILED");
  return failures == 0 ? 0 : 1;
}
