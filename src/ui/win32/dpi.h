#ifndef QUORVANE_UI_WIN32_DPI_H_
#define QUORVANE_UI_WIN32_DPI_H_

#include <windows.h>

namespace quorvane {

// The dots per inch of the monitor `window` is on (96 at 100% scaling). Uses
// the per-monitor calls of Windows 10 where there are, the system's DPI
// otherwise.
UINT DpiOf(HWND window);

// Twips (1/1440 inch) in pixels at `dpi`, rounded.
inline int PixelsFromTwips(int twips, UINT dpi) { return MulDiv(twips, static_cast<int>(dpi), 1440); }

// The size of a window whose client area is `client` with `style` at `dpi`.
SIZE WindowSizeFor(SIZE client, DWORD style, DWORD ex_style, UINT dpi);

// Moves `window` to the place the system suggests with WM_DPICHANGED
// (`suggested` is that message's LPARAM).
void MoveToSuggestedPlace(HWND window, LPARAM suggested);

// The system's message font at `dpi`; the caller deletes it.
HFONT CreateMessageFont(UINT dpi);

}  // namespace quorvane

#endif  // QUORVANE_UI_WIN32_DPI_H_
