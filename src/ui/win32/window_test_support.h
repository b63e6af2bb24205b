#ifndef QUORVANE_UI_WIN32_WINDOW_TEST_SUPPORT_H_
#define QUORVANE_UI_WIN32_WINDOW_TEST_SUPPORT_H_

// What the programs that test the real window in their own process share
// (keyboard_run_test.sh runs them on a virtual display, as windows need one
// under Wine): the window with dialogs that show nothing and settings in
// memory, its boxes, a drop of files, its messages delivered as the
// program's loop does, and failures counted and printed.

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/memory_settings_store.h"
#include "ui/win32/main_window.h"

namespace quorvane::win32 {

class NoDialogs : public WindowDialogs {
 public:
  std::optional<std::wstring> BrowseForFile(HWND, bool, const std::wstring&, const std::wstring&,
                                            const BoxLayout&) override {
    return std::nullopt;
  }
  void ShowMessage(HWND, const MessageView&) override {}
};

inline std::wstring TextOf(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The path boxes, in the order they were made (the window's box order).
inline std::vector<HWND> Boxes(HWND window) {
  std::vector<HWND> boxes;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t kind[16] = {};
    GetClassNameW(child, kind, 16);
    if (_wcsicmp(kind, L"Edit") == 0) boxes.push_back(child);
  }
  return boxes;
}

// Sends `window` the drop of `files` at the middle of `onto`.
inline void Drop(HWND window, HWND onto, const std::vector<std::wstring>& files) {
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

// Delivers the messages waiting for the thread as the program's loop does.
inline void Pump(MainWindow& window) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) window.Deliver(message);
}

// The real window with dialogs that show nothing, `settings` in memory and
// a run that waits until EndRun, in a thread set up as the program's is.
class TestWindow {
 public:
  explicit TestWindow(std::unique_ptr<MemorySettingsStore> settings)
      : com_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)),
        controls_(InitControls()),
        window_(std::make_unique<NoDialogs>(),
                [this](const RunPaths&, RunMonitor&) {
                  while (!release_) Sleep(10);
                  return std::string("report\r\n");
                },
                std::move(settings)) {}
  ~TestWindow() {
    release_ = true;  // before the window waits for its run
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  MainWindow& window() { return window_; }
  // Lets the run end, and delivers messages until the window has closed
  // after its report, for up to five seconds. Returns whether it closed.
  bool EndRun() {
    release_ = true;
    for (int i = 0; i < 500 && window_.window() != nullptr; ++i) {
      Pump(window_);
      Sleep(10);
    }
    return window_.window() == nullptr;
  }

 private:
  struct ComApartment {
    explicit ComApartment(HRESULT result) : ok(SUCCEEDED(result)) {}
    ~ComApartment() {
      if (ok) CoUninitialize();
    }
    bool ok;
  };
  static bool InitControls() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    return InitCommonControlsEx(&controls) != FALSE;
  }

  ComApartment com_;
  bool controls_;
  std::atomic<bool> release_{false};
  MainWindow window_;
};

// Prints each failed check as "`test`: what"; Finish prints the outcome and
// gives the exit status.
class Checks {
 public:
  explicit Checks(const char* test) : test_(test) {}
  void operator()(bool ok, const char* what) {
    if (ok) return;
    std::printf("%s: %s\n", test_, what);
    ++failures_;
  }
  int Finish() const {
    std::printf("%s: %s\n", test_, failures_ == 0 ? "passed" : "FAILED");
    return failures_ == 0 ? 0 : 1;
  }

 private:
  const char* test_;
  int failures_ = 0;
};

}  // namespace quorvane::win32

#endif  // QUORVANE_UI_WIN32_WINDOW_TEST_SUPPORT_H_
