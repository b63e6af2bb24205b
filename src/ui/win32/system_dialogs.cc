/*
 * Shows the system's own file dialogs and message boxes behind the WindowDialogs interface, so the
 * window need not know COM. A browse builds a fresh dialog, sets its options, filters and start
 * folder, and returns the chosen path; cancelling and failing both give an empty optional. Errors
 * go to a plain message box, other messages to the report box. Text arrives partly as UTF-8 and is
 * widened here.
 */
#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "ui/win32/report_box.h"
#include "ui/win32/wide_text.h"
#include "ui/win32/window_dialogs.h"

namespace quorvane::win32 {
namespace {

// Releases a COM object at the end of its scope.
template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  // A copy would release the same reference twice.
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ~ComPtr() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  Interface* operator->() const { return pointer_; }
  // For calls that hand back an interface. It overwrites the pointer without releasing it, so use
  // it only while empty.
  Interface** Out() { return &pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

 private:
  Interface* pointer_ = nullptr;
};

std::wstring HomeFolder() {
  PWSTR path = nullptr;
  std::wstring home;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &path))) home = path;
  // The buffer is to be freed whether or not the call succeeded; freeing null does nothing. On
  // failure the result is empty, and the browse then sets no folder.
  CoTaskMemFree(path);
  return home;
}

// Needs COM initialized on the calling thread, or no browse dialog can be created.
class SystemDialogs : public WindowDialogs {
 public:
  // Each browse opens a dialog of its own, told its folder every time, so
  // that the system's memory of the last folder never decides it.
  std::optional<std::wstring> BrowseForFile(HWND owner, bool new_file, const std::wstring& folder,
                                            const std::wstring& file_name,
                                            const BoxLayout& box) override {
    ComPtr<IFileDialog> dialog;
    if (FAILED(CoCreateInstance(new_file ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr,
                                CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.Out())))) {
      return std::nullopt;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    // The result is read as a file system path, so items without one must not be choosable. The
    // second flag keeps the process's current directory as it was.
    options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
    if (new_file) {
      // A save dialog asks before overwriting by default; without this flag it accepts an existing
      // file unasked.
      options &= ~static_cast<FILEOPENDIALOGOPTIONS>(FOS_OVERWRITEPROMPT);
    } else {
      options |= FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST;
    }
    dialog->SetOptions(options);
    dialog->SetTitle(WideFromUtf8(box.dialog_title).c_str());
    // "Name (*.ext)" as the window's other toolkit writes a filter: the
    // pattern is what stands in the parentheses; all files are "*.*" here.
    const auto pattern_of = [](const char* filter) {
      const std::string text = filter;
      // For "Text (*.txt)" open is 5 and the size 12, so 5 characters from index 6 are taken:
      // "*.txt". The filter must end with its closing parenthesis.
      const std::size_t open = text.rfind('(');
      std::string pattern = text.substr(open + 1, text.size() - open - 2);
      return WideFromUtf8(pattern == "*" ? "*.*" : pattern);
    };
    const std::wstring names[] = {WideFromUtf8(box.file_filter), WideFromUtf8(kAllFilesFilter)};
    const std::wstring patterns[] = {pattern_of(box.file_filter), pattern_of(kAllFilesFilter)};
    // Holds only pointers into the two arrays above, which must outlive the SetFileTypes call.
    const COMDLG_FILTERSPEC types[] = {{names[0].c_str(), patterns[0].c_str()},
                                       {names[1].c_str(), patterns[1].c_str()}};
    dialog->SetFileTypes(2, types);
    // Counted from 1: the box's own filter, not the one for all files.
    dialog->SetFileTypeIndex(1);
    const std::wstring start = folder.empty() ? HomeFolder() : folder;
    ComPtr<IShellItem> start_item;
    // A folder that cannot be resolved, such as a deleted one, is skipped, and the dialog opens
    // where it chooses.
    if (!start.empty() && SUCCEEDED(SHCreateItemFromParsingName(start.c_str(), nullptr,
                                                                IID_PPV_ARGS(start_item.Out())))) {
      dialog->SetFolder(start_item.operator->());
    }
    dialog->SetFileName(file_name.c_str());
    if (FAILED(dialog->Show(owner))) return std::nullopt;  // cancelled
    ComPtr<IShellItem> chosen;
    PWSTR path = nullptr;
    if (FAILED(dialog->GetResult(chosen.Out())) ||
        FAILED(chosen->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
      return std::nullopt;
    }
    std::wstring result = path;
    // The path was allocated for the caller, so it is freed once copied.
    CoTaskMemFree(path);
    return result;
  }

  void ShowMessage(HWND owner, const MessageView& message) override {
    const std::wstring caption = WideFromUtf8(message.caption);
    const std::wstring text = WideFromUtf8(message.text);
    if (message.is_error) {
      // The system's box wraps long lines and keeps the paragraphs.
      MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
    } else {
      ShowReportBox(owner, caption, text);
    }
  }
};

}  // namespace

std::unique_ptr<WindowDialogs> CreateSystemDialogs() { return std::make_unique<SystemDialogs>(); }

}  // namespace quorvane::win32
