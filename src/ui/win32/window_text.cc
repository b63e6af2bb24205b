// Prints, in UTF-8, the text of each control of the shown top-level window
// captioned by the argument, one line each: for the keyboard test, which
// cannot read a window's text from X. Exits 1 when there is no such window.
// The controls are asked (WM_GETTEXT): a text box of another process keeps
// its text itself, where GetWindowText would read none.

#include <windows.h>

#include <cstdio>
#include <string>

#include "ui/win32/wide_text.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  HWND window = FindWindowW(nullptr, argv[1]);
  if (window == nullptr) return 1;
  std::string out;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    std::wstring text(static_cast<std::size_t>(SendMessageW(child, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        SendMessageW(child, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    out += quorvane::Utf8FromWide(text) + "\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
