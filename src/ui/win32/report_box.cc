/*
 * Shows a long text in a modal box whose list view holds no text itself: it asks for a row by
 * WM_NOTIFY and gets a pointer into the box's own string. The constructor cuts that string into
 * null-ended lines, makes the controls, then measures fonts before it sizes and lays out the
 * window. Closing only sets a flag, which ends the message loop in WaitUntilClosed; the destructor
 * then gives the owner its input back and destroys the window. A DPI change runs the measuring
 * again.
 */
#include "ui/win32/report_box.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "ui/win32/dpi.h"

namespace quorvane::win32 {
namespace {

constexpr wchar_t kClassName[] = L"QuorvaneReportBox";
constexpr int kListId = 100;
// Menu commands and buttons both arrive as WM_COMMAND and are told apart by number alone, so these
// must differ from IDOK, IDCANCEL and kListId.
constexpr UINT kCopyCommand = 1001;
constexpr UINT kSelectAllCommand = 1002;
// In pixels at 96 DPI: the margin round the list and the button, the OK
// button, the narrowest box, and room kept free on the monitor.
constexpr int kMargin = 10;
constexpr SIZE kButton = {88, 26};
constexpr int kMinimumWidth = 280;
constexpr int kScreenMargin = 48;
// Used both to create the window and to work out its outer size from the client size; the two must
// agree or the rows no longer fit exactly.
constexpr DWORD kStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
constexpr DWORD kExStyle = WS_EX_DLGMODALFRAME;

// Rounds to the nearest pixel: 10 at 144 DPI becomes 15.
int Scaled(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI); }

void RegisterClassOnce() {
  // The static's initializer runs once per process, so a second box does not try to register the
  // class again.
  static const bool registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = DefWindowProcW;  // replaced at creation
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = kClassName;
    return RegisterClassExW(&window_class) != 0;
  }();
  (void)registered;
}

// The core ends a report's last line too: a row for the empty text after it
// would only look like a missing line.
std::wstring WithoutLastLineEnd(std::wstring text) {
  // LF goes first, then the CR before it: "a\r\n" becomes "a". Only one line end is taken, so
  // "a\n\n" keeps its empty second row.
  if (!text.empty() && text.back() == L'\n') text.pop_back();
  if (!text.empty() && text.back() == L'\r') text.pop_back();
  return text;
}

RECT WorkAreaOf(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  return monitor.rcWork;
}

}  // namespace

ReportBox::ReportBox(HWND owner, const std::wstring& caption, std::wstring text)
    : owner_(owner), text_(WithoutLastLineEnd(std::move(text))), lines_(SplitLines(std::wstring_view(text_))) {
  // Each line's end becomes the end of its text, so that the list can be
  // given the line where it stands.
  for (const TextLine& line : lines_.lines) {
    // In "ab\r\ncd" the null replaces the CR at index 2. The last line ends where the text does
    // and has nothing to overwrite; the null pushed below ends it. The offsets in lines_ stay
    // valid because no character is moved within the string.
    if (line.start + line.length < text_.size()) text_[line.start + line.length] = L'\0';
  }
  text_.push_back(L'\0');

  RegisterClassOnce();
  window_ = CreateWindowExW(kExStyle, kClassName, caption.c_str(), kStyle, CW_USEDEFAULT,
                            CW_USEDEFAULT, 0, 0, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (window_ == nullptr) {
    // With no window to close, WaitUntilClosed must return at once. The owner has not been
    // disabled yet.
    closed_ = true;
    return;
  }
  // The pointer is stored before the procedure is switched, so Procedure finds its box. Messages
  // sent during creation went to DefWindowProcW. From here on Handle can run while list_ and ok_
  // are still null.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure));
  // LVS_OWNERDATA makes the list virtual: it knows just a row count, set below, and sends
  // LVN_GETDISPINFOW when it needs a row's text.
  list_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LVS_REPORT |
                              LVS_OWNERDATA | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS,
                          0, 0, 0, 0, window_, reinterpret_cast<HMENU>(kListId), nullptr, nullptr);
  SendMessageW(list_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
               LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  // The single column gets its width in ApplyDpi, once the font is known.
  LVCOLUMNW column{};
  column.mask = LVCF_WIDTH;
  SendMessageW(list_, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  SendMessageW(list_, LVM_SETITEMCOUNT, lines_.lines.size(), LVSICF_NOINVALIDATEALL);
  ok_ = CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                        0, 0, 0, 0, window_, reinterpret_cast<HMENU>(IDOK), nullptr, nullptr);

  // Sized for the owner's monitor, centred on it.
  ApplyDpi(DpiOf(owner != nullptr ? owner : window_));
  // Relies on the DPI, column width and row height that ApplyDpi has just set.
  const SIZE client = WantedClientSize();
  const SIZE outer = WindowSizeFor(client, kStyle, kExStyle, dpi_);
  const RECT area = WorkAreaOf(owner != nullptr ? owner : window_);
  SetWindowPos(window_, nullptr, area.left + (area.right - area.left - outer.cx) / 2,
               area.top + (area.bottom - area.top - outer.cy) / 2, outer.cx, outer.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);
  Layout();

  if (owner_ != nullptr) EnableWindow(owner_, FALSE);
  ShowWindow(window_, SW_SHOW);
  // The list has the keys from the start: arrows, Ctrl+A and Ctrl+C work at
  // once, and Enter and Escape still reach OK through the dialog keys.
  SetFocus(list_);
  // Gives row 0 the focus mark without selecting it, so that the arrow keys start from there.
  LVITEMW first{};
  first.stateMask = LVIS_FOCUSED;
  first.state = LVIS_FOCUSED;
  SendMessageW(list_, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&first));
  UpdateWindow(window_);
}

ReportBox::~ReportBox() {
  // The owner first, so that it becomes the active window again.
  if (owner_ != nullptr) EnableWindow(owner_, TRUE);
  if (window_ != nullptr) DestroyWindow(window_);
  if (list_font_ != nullptr) DeleteObject(list_font_);
  if (button_font_ != nullptr) DeleteObject(button_font_);
}

// Handle sets closed_ while a message is dispatched, so the loop ends after that message. The
// window itself stays up until the destructor runs.
void ReportBox::WaitUntilClosed() {
  MSG message;
  while (!closed_) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // GetMessageW has removed the quit message; posting it again lets the caller's own loop end
      // with the same exit code. A result of -1 is an error and just ends the wait.
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    // Turns Tab, Enter and Escape into dialog actions, though this window is not a real dialog.
    if (IsDialogMessageW(window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

LRESULT CALLBACK ReportBox::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* box = reinterpret_cast<ReportBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return box != nullptr ? box->Handle(message, w, l) : DefWindowProcW(window, message, w, l);
}

LRESULT ReportBox::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(l);
      if (header->hwndFrom != list_) break;
      if (header->code == LVN_GETDISPINFOW) {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(l);
        // A negative index becomes a huge unsigned number and fails the range test below.
        const auto row = static_cast<std::size_t>(info->item.iItem);
        // The list may show the line's own text: it lives as long as the box.
        if ((info->item.mask & LVIF_TEXT) != 0 && row < lines_.lines.size()) {
          info->item.pszText = const_cast<wchar_t*>(Line(row));
        }
        return 0;
      }
      // GetKeyState is negative while the key is held down.
      if (header->code == LVN_KEYDOWN && GetKeyState(VK_CONTROL) < 0) {
        const WORD key = reinterpret_cast<const NMLVKEYDOWN*>(l)->wVKey;
        if (key == 'C' || key == VK_INSERT) CopySelection();
        if (key == 'A') SelectAll();
      }
      return 0;
    }
    case WM_CONTEXTMENU: {
      if (reinterpret_cast<HWND>(w) != list_) break;
      HMENU menu = CreatePopupMenu();
      const bool any = SendMessageW(list_, LVM_GETSELECTEDCOUNT, 0, 0) > 0;
      AppendMenuW(menu, MF_STRING | (any ? 0 : MF_GRAYED), kCopyCommand, L"&Copy\tCtrl+C");
      AppendMenuW(menu, MF_STRING, kSelectAllCommand, L"Select &All\tCtrl+A");
      // Screen coordinates are signed, as a monitor left of the primary has negative ones: a low
      // word of 65526 means -10.
      POINT at = {static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
      if (l == -1) {  // from the keyboard: at the list's corner
        at = {0, 0};
        ClientToScreen(list_, &at);
      }
      // The choice comes back as a WM_COMMAND to this window, handled below, so the menu can be
      // destroyed right away.
      TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr);
      DestroyMenu(menu);
      return 0;
    }
    case WM_COMMAND:
      switch (LOWORD(w)) {
        case IDOK:
        // Escape arrives as IDCANCEL although no button has that number.
        case IDCANCEL:
          closed_ = true;
          return 0;
        case kCopyCommand:
          CopySelection();
          return 0;
        case kSelectAllCommand:
          SelectAll();
          return 0;
      }
      break;
    // Tells the dialog key handling that Enter means OK, even with the focus in the list.
    case DM_GETDEFID:
      return MAKELRESULT(IDOK, DC_HASDEFID);
    // Not passed on, because DefWindowProcW would destroy the window while the box still uses it.
    case WM_CLOSE:
      closed_ = true;
      return 0;
    case WM_SIZE:
      Layout();
      return 0;
    case WM_GETMINMAXINFO:
      reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {Scaled(kMinimumWidth, dpi_),
                                                          Scaled(150, dpi_)};
      return 0;
    case WM_DPICHANGED: {
      // The new DPI must be in place before the move, since a WM_SIZE that comes from it lays the
      // controls out with dpi_.
      ApplyDpi(HIWORD(w));
      MoveToSuggestedPlace(window_, l);
      return 0;
    }
  }
  return DefWindowProcW(window_, message, w, l);
}

// Makes both fonts anew and measures the list with them; the constructor and WM_DPICHANGED call
// it. The list's font is 9 points, which is 12 pixels at 96 DPI. Controls do not own the fonts
// they are given, so the box deletes them itself.
void ReportBox::ApplyDpi(UINT dpi) {
  dpi_ = dpi;
  if (list_font_ != nullptr) DeleteObject(list_font_);
  if (button_font_ != nullptr) DeleteObject(button_font_);
  // A fixed font keeps the report's columns in line.
  list_font_ = CreateFontW(-MulDiv(9, static_cast<int>(dpi), 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                           FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           CLEARTYPE_QUALITY, FIXED_PITCH | FF_MODERN, L"Consolas");
  button_font_ = CreateMessageFont(dpi);
  SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(list_font_), TRUE);
  SendMessageW(ok_, WM_SETFONT, reinterpret_cast<WPARAM>(button_font_), TRUE);

  // Characters of a fixed font are equally wide: the longest line needs no
  // measuring of each.
  HDC context = GetDC(list_);
  const HGDIOBJ old = SelectObject(context, list_font_);
  SIZE letter{};
  GetTextExtentPoint32W(context, L"M", 1, &letter);
  TEXTMETRICW metrics{};
  GetTextMetricsW(context, &metrics);
  // The font must leave the device context before it can be deleted later.
  SelectObject(context, old);
  ReleaseDC(list_, context);
  // The longest line and two letters of slack, capped at 30000 letters: 120 characters at 7 pixels
  // each give 122 * 7 = 854.
  column_width_ = static_cast<int>(std::min<std::size_t>(lines_.longest + 2, 30000)) * letter.cx;
  SendMessageW(list_, LVM_SETCOLUMNWIDTH, 0, column_width_);
  RECT row{};
  // On input, left tells the list which rectangle is wanted. If the call fails, as with no rows,
  // the font's height stands in.
  row.left = LVIR_BOUNDS;
  row_height_ = SendMessageW(list_, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)) != 0
                    ? row.bottom - row.top
                    : metrics.tmHeight + Scaled(2, dpi);
}

SIZE ReportBox::WantedClientSize() const {
  const int margin = Scaled(kMargin, dpi_);
  const int edges = Scaled(6, dpi_);  // the list's sunken edge, both sides
  const RECT area = WorkAreaOf(owner_ != nullptr ? owner_ : window_);
  const SIZE frame = WindowSizeFor({0, 0}, kStyle, kExStyle, dpi_);
  SIZE wanted{};
  const LONG full_width = column_width_ + GetSystemMetrics(SM_CXVSCROLL) + edges + 2 * margin;
  wanted.cx = std::clamp<LONG>(full_width, Scaled(kMinimumWidth, dpi_),
                               area.right - area.left - Scaled(kScreenMargin, dpi_) - frame.cx);
  // A width cut to fit the monitor brings a horizontal scroll bar, which takes height from the
  // rows.
  const LONG scroll_bar = full_width > wanted.cx ? GetSystemMetrics(SM_CYHSCROLL) : 0;
  // Three margins: above the list, between list and button, and below the button. At 96 DPI
  // without a scroll bar this is 6 + 30 + 26 = 62.
  const LONG around_rows = edges + scroll_bar + 3 * margin + Scaled(kButton.cy, dpi_);
  // Whole rows only, as many as the monitor has room for.
  const LONG room = area.bottom - area.top - Scaled(kScreenMargin, dpi_) - frame.cy - around_rows;
  // With room for 900 pixels and rows of 16, up to 56 rows show; a report of 20 lines gets 20. The
  // inner limits prevent division by zero and keep at least one row.
  const LONG rows = static_cast<LONG>(std::min<std::size_t>(
      lines_.lines.size(), static_cast<std::size_t>(std::max<LONG>(room / std::max(row_height_, 1), 1))));
  wanted.cy = rows * row_height_ + around_rows;
  return wanted;
}

void ReportBox::Layout() {
  // WM_SIZE can come before the controls exist.
  if (list_ == nullptr || ok_ == nullptr) return;
  RECT client{};
  GetClientRect(window_, &client);
  const int margin = Scaled(kMargin, dpi_);
  const SIZE button = {Scaled(kButton.cx, dpi_), Scaled(kButton.cy, dpi_)};
  // Worked upwards from the bottom: in a client area 300 high at 96 DPI the button starts at 264
  // and the list is 244 high, ending 10 above it.
  const int button_top = client.bottom - margin - button.cy;
  MoveWindow(list_, margin, margin, client.right - 2 * margin, button_top - 2 * margin, TRUE);
  MoveWindow(ok_, (client.right - button.cx) / 2, button_top, button.cx, button.cy, TRUE);
}

void ReportBox::CopySelection() const {
  std::wstring copied;
  bool first = true;
  // The search starts after the given row, so -1 includes row 0.
  int row = -1;
  while ((row = static_cast<int>(SendMessageW(list_, LVM_GETNEXTITEM, row, LVNI_SELECTED))) >= 0) {
    // A flag, not a test for empty text: if the first selected line is empty, its line end must
    // still be written.
    if (!first) copied += L"\r\n";
    first = false;
    copied += Line(static_cast<std::size_t>(row));
  }
  if (!OpenClipboard(window_)) return;
  EmptyClipboard();
  const std::size_t bytes = (copied.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    std::memcpy(GlobalLock(memory), copied.c_str(), bytes);
    GlobalUnlock(memory);
    // Once SetClipboardData succeeds the system owns the memory; it is freed here only on failure.
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
  }
  CloseClipboard();
}

void ReportBox::SelectAll() const {
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED;
  state.state = LVIS_SELECTED;
  // Some list views repaint each row as it is selected: once for all is enough.
  SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
  // An index of -1 applies the state to all rows in one message.
  SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list_, nullptr, FALSE);
}

// The box's destructor enables the owner again as this returns.
void ShowReportBox(HWND owner, const std::wstring& caption, std::wstring text) {
  ReportBox box(owner, caption, std::move(text));
  box.WaitUntilClosed();
}

}  // namespace quorvane::win32
