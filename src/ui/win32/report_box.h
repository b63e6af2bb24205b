#ifndef QUORVANE_UI_WIN32_REPORT_BOX_H_
#define QUORVANE_UI_WIN32_REPORT_BOX_H_

#include <windows.h>

#include <cstddef>
#include <string>

#include "ui/text_lines.h"

namespace quorvane::win32 {

// A run's report in a box of its own over the window, which it disables
// meanwhile: the text a line to a row of a read-only, scrolling list with one
// OK button, the list focused. It shows at once however long the text is,
// since the list asks only for the rows in sight. Lines are selected whole (mouse, Shift, Ctrl,
// Ctrl+A) and copied with Ctrl+C or the context menu. Sized to its text,
// never beyond the monitor; it can be resized.
class ReportBox {
 public:
  // Makes the box, shows it and paints it. `text`'s lines end in LF or CR LF;
  // a line end at its very end makes no empty last row.
  ReportBox(HWND owner, const std::wstring& caption, std::wstring text);
  // Closes the box if it is still up and gives the owner back its input.
  ~ReportBox();
  ReportBox(const ReportBox&) = delete;
  ReportBox& operator=(const ReportBox&) = delete;

  HWND window() const { return window_; }
  HWND list() const { return list_; }

  // Handles messages until the user closes the box (OK, Enter, Escape or its
  // close box). A quit message ends the wait and is posted again.
  void WaitUntilClosed();

  // Selects every line.
  void SelectAll() const;
  // Puts the selected lines on the clipboard, each but the last ended by
  // CR LF.
  void CopySelection() const;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  // Fonts, column width and sizes for the monitor's DPI.
  void ApplyDpi(UINT dpi);
  SIZE WantedClientSize() const;
  void Layout();
  const wchar_t* Line(std::size_t row) const { return text_.c_str() + lines_.lines[row].start; }

  HWND owner_;
  HWND window_ = nullptr;
  HWND list_ = nullptr;
  HWND ok_ = nullptr;
  HFONT list_font_ = nullptr;
  HFONT button_font_ = nullptr;
  UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
  // The lines, each ended by a null character in place of its line end.
  std::wstring text_;
  TextLines lines_;
  int column_width_ = 0;
  int row_height_ = 0;
  bool closed_ = false;
};

// Shows the report box and waits till the user closes it.
void ShowReportBox(HWND owner, const std::wstring& caption, std::wstring text);

}  // namespace quorvane::win32

#endif  // QUORVANE_UI_WIN32_REPORT_BOX_H_
