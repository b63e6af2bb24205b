#ifndef QUORVANE_UI_WIN32_WINDOW_DIALOGS_H_
#define QUORVANE_UI_WIN32_WINDOW_DIALOGS_H_

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "ui/run_session.h"
#include "ui/window_layout.h"

namespace quorvane::win32 {

// The dialogs the window opens. The window reaches them only through this
// interface, so that a test can answer in place of a person.
class WindowDialogs {
 public:
  virtual ~WindowDialogs() = default;
  // Lets the user pick a file (one to be written when `new_file`), starting
  // in `folder` (empty for the user's home folder) with `file_name` selected
  // (empty for none), in a dialog titled as `box` says that offers its type
  // of file first and then all files. Returns the chosen path, or nothing
  // when cancelled.
  virtual std::optional<std::wstring> BrowseForFile(HWND owner, bool new_file,
                                                    const std::wstring& folder,
                                                    const std::wstring& file_name,
                                                    const BoxLayout& box) = 0;
  // Shows `message` over `owner` with one OK button and waits till it closes.
  virtual void ShowMessage(HWND owner, const MessageView& message) = 0;
};

// The system's common file dialogs, the report box and the system's message
// box with the error icon. Needs COM set up on the calling thread.
std::unique_ptr<WindowDialogs> CreateSystemDialogs();

}  // namespace quorvane::win32

#endif  // QUORVANE_UI_WIN32_WINDOW_DIALOGS_H_
