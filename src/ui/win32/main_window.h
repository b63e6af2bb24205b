#ifndef QUORVANE_UI_WIN32_FORM1_H_
#define QUORVANE_UI_WIN32_FORM1_H_

#include <windows.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "run/generation_run.h"
#include "run/run_monitor.h"
#include "ui/win32/window_dialogs.h"
#include "ui/window_model.h"

namespace quorvane::win32 {

// What Generate runs on its worker thread: RunGeneration on the real file
// system unless a test puts something else in its place.
using GenerationRunner = std::function<std::string(const RunPaths&, RunMonitor&)>;

// The program's window, made with the system's own controls: five path
// boxes, a browse button beside each, and the button that generates the new
// files, laid out in twips and scaled to the monitor's DPI. The rules live in
// the core and in WindowModel; the window shows them.
class Form1 {
 public:
  // Without `dialogs`, the system's; without `run`, the core's RunGeneration;
  // without `settings`, the user's settings in the registry.
  explicit Form1(std::unique_ptr<WindowDialogs> dialogs = nullptr, GenerationRunner run = nullptr,
                 std::unique_ptr<SettingsStore> settings = nullptr);
  // Cancels a run still going and waits for it.
  ~Form1();
  Form1(const Form1&) = delete;
  Form1& operator=(const Form1&) = delete;

  // Makes the window, centred on its monitor, with the focus on Generate.
  // Returns false when the system refuses.
  bool Show();
  HWND window() const { return window_; }

  // Handles the keys a window of the system does not: Enter on a focused
  // button presses it, Enter in a path box does nothing. Returns true when
  // `message` was taken; the message loop then neither translates nor
  // dispatches it.
  bool PreTranslate(const MSG& message);

  // As the Qt window: Generate, the five browses and Cancel.
  void Command1_Click();
  void BrowseInto(PathBoxId box);
  void CancelRun();
  bool IsRunning() const { return worker_.joinable(); }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(HWND window, UINT message, WPARAM w, LPARAM l);
  void CreateControls();
  // Places the controls and sets fonts and pictures for `dpi`.
  void ApplyDpi(UINT dpi);
  void ReadBoxesIntoModel();
  void SetRunning(bool running);
  void SetProgressVisible(bool visible);
  void ShowProgress();
  void RunEnded();
  bool OnNotify(const NMHDR& header);
  HWND BoxOf(PathBoxId box) const { return boxes_[static_cast<std::size_t>(box)]; }

  std::unique_ptr<WindowDialogs> dialogs_;
  GenerationRunner run_;
  std::unique_ptr<SettingsStore> settings_;
  WindowModel model_;

  HWND window_ = nullptr;
  HWND Command1_ = nullptr;
  std::array<HWND, kPathBoxes.size()> boxes_{};
  std::array<HWND, kPathBoxes.size()> browse_buttons_{};
  std::array<HWND, kPathBoxes.size()> labels_{};
  HWND run_stage_ = nullptr;
  HWND run_progress_ = nullptr;
  HWND cancel_ = nullptr;
  HWND tips_ = nullptr;
  HWND focus_ = nullptr;  // where the focus returns when the window is active again
  HFONT font_ = nullptr;
  HICON folder_icon_ = nullptr;
  HICON big_icon_ = nullptr;
  HICON small_icon_ = nullptr;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  std::wstring tip_text_;  // the text of the tooltip shown last

  // The run under way: its thread, its monitor, and what to show at its end,
  // set by the thread before it ends (nothing when it was cancelled).
  std::thread worker_;
  std::unique_ptr<RunMonitor> monitor_;
  std::optional<MessageView> outcome_;
  std::chrono::steady_clock::time_point run_started_;
  bool close_after_run_ = false;
};

}  // namespace quorvane::win32

#endif  // QUORVANE_UI_WIN32_FORM1_H_
