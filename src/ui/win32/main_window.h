#ifndef QUORVANE_UI_WIN32_MAIN_WINDOW_H_
#define QUORVANE_UI_WIN32_MAIN_WINDOW_H_

#include <windows.h>
#include <shellapi.h>

#include <array>
#include <memory>
#include <string>

#include "ui/run_session.h"
#include "ui/win32/window_dialogs.h"
#include "ui/window_model.h"

namespace quorvane::win32 {

// The program's window, made with the system's own controls: five path
// boxes, a browse button beside each, and the button that generates the new
// files, laid out in twips and scaled to the monitor's DPI and to the
// system's message font. The rules live in the core, in WindowModel and in
// RunSession; the window shows them.
class MainWindow {
 public:
  // Without `dialogs`, the system's; without `run`, the core's RunGeneration;
  // without `settings`, the user's settings in the registry.
  explicit MainWindow(std::unique_ptr<WindowDialogs> dialogs = nullptr, GenerationRunner run = nullptr,
                      std::unique_ptr<SettingsStore> settings = nullptr);
  // Cancels a run still going and waits for it.
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Makes the window, centred on its monitor, with the focus on Generate.
  // Returns false when the system refuses.
  bool Show();
  HWND window() const { return window_; }

  // Delivers one message of the thread's loop: keys a window of the system
  // does not handle (see PreTranslate), then the keys of a dialog (Tab and
  // access keys), then as any window's.
  void Deliver(const MSG& message);

  // As the Qt window: Generate, a browse and Cancel, each doing nothing when
  // it does not apply.
  void OnGenerate();
  void OnBrowse(PathBoxId box);
  void OnCancel();
  // One file dropped on a box puts its path there, as a browse would;
  // anything else dropped, or a drop during a run, changes nothing.
  void OnDrop(HDROP drop);
  bool IsRunning() const { return session_.IsRunning(); }

 private:
  // Handles the keys a window of the system does not: Enter on a focused
  // button presses it, Enter in a path box does nothing, Escape cancels a
  // run and does nothing else, Alt+Backspace (the system's undo) leaves a
  // path box as it is. Returns true when `message` was taken; it is then
  // neither translated nor dispatched.
  bool PreTranslate(const MSG& message);
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(HWND window, UINT message, WPARAM w, LPARAM l);
  void CreateControls();
  // A label's access key, which IsDialogMessage sends as two WM_NEXTDLGCTL
  // as to a dialog (the label, then the control after it): moves the focus
  // to the label's box with its text selected, except during a run. Other
  // requests, such as arrow keys' on a button, move nothing.
  void OnNextControl(WPARAM w, LPARAM l);
  // Shows `box`'s text from its start when it fits and its end, the file
  // name, when not; a box with the focus is left as the user has it.
  void ShowPathEnd(HWND box) const;
  // Places the controls and sets fonts and pictures for `dpi` and the
  // system's message font.
  void ApplyDpi(UINT dpi);
  // The window's outer size for the DPI and the font.
  SIZE WindowSize() const;
  // Shows on the stage line what the settings could not do, if anything new.
  void ShowSettingsNotice();
  // Moves the keyboard focus out of a control that no longer takes it.
  void KeepFocusUsable();
  void ReadBoxesIntoModel();
  void SetRunning(bool running);
  void SetProgressVisible(bool visible);
  void ShowProgress();
  // Once the run has ended, which its thread posts: shows what it came to.
  void OnRunEnded();
  bool OnNotify(const NMHDR& header);
  HWND BoxOf(PathBoxId box) const { return path_boxes_[static_cast<std::size_t>(box)]; }
  bool IsPathBox(HWND control) const;

  std::unique_ptr<WindowDialogs> dialogs_;
  std::unique_ptr<SettingsStore> settings_;
  WindowModel model_;
  RunSession session_;

  HWND window_ = nullptr;
  HWND generate_button_ = nullptr;
  std::array<HWND, kPathBoxes.size()> path_boxes_{};
  std::array<HWND, kPathBoxes.size()> browse_buttons_{};
  std::array<HWND, kPathBoxes.size()> labels_{};
  HWND stage_label_ = nullptr;
  HWND progress_bar_ = nullptr;
  HWND cancel_button_ = nullptr;
  HWND tips_ = nullptr;
  HWND focus_ = nullptr;  // where the focus returns when the window is active again
  HFONT font_ = nullptr;
  HICON folder_icon_ = nullptr;
  HICON big_icon_ = nullptr;
  HICON small_icon_ = nullptr;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  // How much the twips grow for a message font larger than the default.
  double font_scale_ = 1.0;
  std::wstring tip_text_;  // the text of the tooltip shown last
  HWND access_key_label_ = nullptr;  // the label whose access key was pressed
};

}  // namespace quorvane::win32

#endif  // QUORVANE_UI_WIN32_MAIN_WINDOW_H_
