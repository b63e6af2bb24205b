#include "ui/win32/main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <optional>
#include <vector>
#include <utility>

#include "ui/win32/dpi.h"
#include "ui/win32/registry_settings_store.h"
#include "ui/win32/resource_ids.h"
#include "ui/win32/wide_text.h"
#include "ui/window_layout.h"

namespace quorvane::win32 {
namespace {

constexpr wchar_t kClassName[] = L"QuorvaneMainWindow";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
// Posted by the worker thread when the run has ended.
constexpr UINT kRunEndedMessage = WM_APP + 1;
// Posted when a path box has lost the focus, to be handled once the focus
// has settled: lParam is the box.
constexpr UINT kBoxLeftMessage = WM_APP + 2;
constexpr UINT_PTR kProgressTimer = 1;
// How often a run's progress is looked at, in milliseconds.
constexpr UINT kProgressInterval = 100;

// Control numbers; the browse buttons' follow kBoxLayouts.
constexpr int kGenerateId = 201;
// Browse button i has the number 202 + i, which Handle turns back into an entry of kBoxLayouts.
// The numbers up to 210 are free for them.
constexpr int kFirstBrowseId = 202;
// Boxes and labels are numbered by the value of their PathBoxId, not by their place in a layout
// table.
constexpr int kFirstBoxId = 211;
constexpr int kFirstLabelId = 221;
constexpr int kRunStageId = 231;
constexpr int kRunProgressId = 232;
constexpr int kCancelId = 233;

// What a box and a button need round their text, in pixels at 96 DPI: the
// box's sunken edge and inner margin, the button's edge and focus frame.
constexpr SIZE kBoxTextMargins = {0, 6};
constexpr SIZE kButtonTextMargins = {20, 8};

// Makes a child control of no size at 0,0; ApplyDpi places it and gives it its font later. For a
// child window the menu argument carries the control number.
HWND MakeControl(HWND parent, const wchar_t* kind, const std::wstring& text, DWORD style, int id,
                 DWORD ex_style = 0) {
  return CreateWindowExW(ex_style, kind, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                         parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleW(nullptr), nullptr);
}

// How much the layout grows so that each caption and box text has room in
// `font` at `dpi` (see FontScale): 1 at the system's default fonts.
double FontScaleOf(HFONT font, UINT dpi) {
  HDC context = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(context, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(context, &metrics);
  const auto width = [context](std::string_view caption) {
    const std::wstring text = WideFromUtf8(WithoutAccessKey(caption));
    SIZE extent{};
    GetTextExtentPoint32W(context, text.c_str(), static_cast<int>(text.size()), &extent);
    return static_cast<double>(extent.cx);
  };
  const auto pixels = [dpi](int twips) { return static_cast<double>(PixelsFromTwips(twips, dpi)); };
  const auto scaled = [dpi](int pixels_at_96) {
    return static_cast<double>(MulDiv(pixels_at_96, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI));
  };
  const double height = metrics.tmHeight;
  // Each entry pairs the pixels a text needs with the pixels the unscaled layout gives it. A box
  // of 300 twips has 20 pixels at 96 DPI; with a font 16 pixels high and the margin of 6 it needs
  // 22, so its entry is {22, 20}.
  std::vector<TextRoom> texts;
  for (const LabelLayout& layout : kLabelLayouts) {
    texts.push_back({width(layout.text), pixels(layout.twips.width)});
    texts.push_back({height, pixels(layout.twips.height)});
  }
  for (const BoxLayout& layout : kBoxLayouts) {
    texts.push_back({height + scaled(kBoxTextMargins.cy), pixels(layout.box_twips.height)});
  }
  for (const auto& [caption, twips] : {std::pair{kGenerateCaption, kGenerateTwips},
                                       std::pair{kCancelCaption, kCancelTwips}}) {
    texts.push_back({width(caption) + scaled(kButtonTextMargins.cx), pixels(twips.width)});
    texts.push_back({height + scaled(kButtonTextMargins.cy), pixels(twips.height)});
  }
  texts.push_back({height, pixels(kRunStageTwips.height)});
  // The font has to leave the device context before it is released, as a font still selected into
  // one cannot be deleted later.
  SelectObject(context, old);
  ReleaseDC(nullptr, context);
  return FontScale(texts);
}

void Place(HWND control, const TwipsRect& unscaled, double scale, UINT dpi) {
  const TwipsRect twips = ScaledTwips(unscaled, scale);
  MoveWindow(control, PixelsFromTwips(twips.left, dpi), PixelsFromTwips(twips.top, dpi),
             PixelsFromTwips(twips.width, dpi), PixelsFromTwips(twips.height, dpi), FALSE);
}

HICON LoadIconSized(int id, int size) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON,
                                       size, size, LR_DEFAULTCOLOR));
}

std::wstring TextOf(HWND control) {
  // One character more than the length, for the terminating null that GetWindowTextW writes. Its
  // return value leaves the null out, so the second resize drops it: "ab" uses a buffer of 3 and
  // ends with 2, and an empty control gives an empty string.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

// Null dialogs or settings select the system's dialogs and the registry. The model is built on
// *settings_, so settings_ has to be declared before model_ in the class, as members are
// initialized in the order of their declaration. No window exists until Show.
MainWindow::MainWindow(std::unique_ptr<WindowDialogs> dialogs, GenerationRunner run,
             std::unique_ptr<SettingsStore> settings)
    : dialogs_(dialogs ? std::move(dialogs) : CreateSystemDialogs()),
      settings_(settings ? std::move(settings) : std::make_unique<RegistrySettingsStore>()),
      model_(*settings_),
      session_(std::move(run)) {}

// The window goes first, because its controls still use the font and the icons. DestroyWindow
// calls back into Handle before it returns, while the members are still alive. After a normal
// close window_ is already null and only the font and icons are left to free.
MainWindow::~MainWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
  if (font_ != nullptr) DeleteObject(font_);
  for (HICON icon : {folder_icon_, big_icon_, small_icon_}) {
    if (icon != nullptr) DestroyIcon(icon);
  }
}

bool MainWindow::Show() {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = &Procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hIcon = LoadIconW(window_class.hInstance, MAKEINTRESOURCEW(IDI_QUORVANE));
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kClassName;
  // The result is not needed: a class that is registered already serves as well, and without a
  // class the creation below fails and Show returns false.
  RegisterClassExW(&window_class);
  // The size is zero for now, since it depends on the DPI and font that ApplyDpi finds out.
  // Passing `this` lets Procedure set window_ during WM_NCCREATE, so it can be used as soon as
  // this call returns.
  if (CreateWindowExW(0, kClassName, WideFromUtf8(kWindowCaption).c_str(), kStyle, CW_USEDEFAULT,
                      CW_USEDEFAULT, 0, 0, nullptr, nullptr, window_class.hInstance,
                      this) == nullptr) {
    return false;
  }
  // The order matters: ApplyDpi places controls that must exist, and WindowSize below reads the
  // dpi_ and font_scale_ that ApplyDpi sets.
  CreateControls();
  ApplyDpi(DpiOf(window_));
  DragAcceptFiles(window_, TRUE);

  // The client area in the middle of its monitor.
  const SIZE outer = WindowSize();
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& area = monitor.rcWork;
  // Half of the space left over goes before the window: a 800 pixel wide window in a 1920 pixel
  // wide work area starts 560 pixels from its left edge. Adding area.left and area.top keeps this
  // right on monitors that do not start at 0,0.
  SetWindowPos(window_, nullptr, area.left + (area.right - area.left - outer.cx) / 2,
               area.top + (area.bottom - area.top - outer.cy) / 2, outer.cx, outer.cy,
               SWP_NOZORDER | SWP_NOACTIVATE);

  ShowWindow(window_, SW_SHOWNORMAL);
  focus_ = generate_button_;
  SetFocus(generate_button_);
  // Generate shows its focus from the start, not only after Tab.
  SendMessageW(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  ShowSettingsNotice();
  UpdateWindow(window_);
  return true;
}

void MainWindow::CreateControls() {
  // Made in the tab order: Generate, the boxes, the browse buttons. Each
  // label is made just before its box: screen readers name the box by it,
  // and its access key moves the focus to the box.
  generate_button_ = MakeControl(window_, L"BUTTON", WideFromUtf8(kGenerateCaption),
                                 WS_TABSTOP | BS_PUSHBUTTON, kGenerateId);
  for (const PathBoxId box : kPathBoxes) {
    const auto index = static_cast<std::size_t>(box);
    // Each box in kPathBoxes must have an entry in kLabelLayouts, since the entry found is used
    // directly.
    const auto label = std::find_if(std::begin(kLabelLayouts), std::end(kLabelLayouts),
                                    [box](const LabelLayout& layout) { return layout.box == box; });
    labels_[index] = MakeControl(window_, L"STATIC", WideFromUtf8(label->text), SS_LEFT,
                                 kFirstLabelId + static_cast<int>(index));
    path_boxes_[index] = MakeControl(window_, L"EDIT", WideFromUtf8(model_.Text(box)),
                                     WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT,
                                     kFirstBoxId + static_cast<int>(index), WS_EX_CLIENTEDGE);
    // Zero lifts the edit control's default limit on typed text to the largest it supports, so
    // that long paths fit.
    SendMessageW(path_boxes_[index], EM_SETLIMITTEXT, 0, 0);
  }
  for (std::size_t i = 0; i < std::size(kBoxLayouts); ++i) {
    // The tip is also the button's name for screen readers; it shows no text.
    browse_buttons_[i] = MakeControl(window_, L"BUTTON", WideFromUtf8(kBoxLayouts[i].button_tip),
                                     WS_TABSTOP | BS_PUSHBUTTON | BS_ICON,
                                     kFirstBrowseId + static_cast<int>(i));
  }
  stage_label_ = MakeControl(window_, L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, kRunStageId);
  // Its window text is the bar's name for screen readers, which read the
  // stage line, made just before it, with it.
  progress_bar_ = MakeControl(window_, PROGRESS_CLASSW, L"Progress", 0, kRunProgressId);
  SendMessageW(progress_bar_, PBM_SETRANGE32, 0, 100);
  cancel_button_ = MakeControl(window_, L"BUTTON", WideFromUtf8(kCancelCaption),
                               WS_TABSTOP | BS_PUSHBUTTON, kCancelId);
  SetProgressVisible(false);

  tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_,
                          nullptr, GetModuleHandleW(nullptr), nullptr);
  const auto add_tip = [this](HWND control, wchar_t* text) {
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    // The tool is named by its window handle, which OnNotify gets back as idFrom. With
    // TTF_SUBCLASS the tooltip watches the control's mouse messages itself, so the message loop
    // need not relay them.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text;
    SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  };
  for (std::size_t i = 0; i < std::size(kBoxLayouts); ++i) {
    std::wstring tip = WideFromUtf8(kBoxLayouts[i].button_tip);
    add_tip(browse_buttons_[i], tip.data());  // the tooltip keeps a copy
  }
  // A box's tip is asked for when it is due: the whole path, when wider than the box.
  for (HWND box : path_boxes_) add_tip(box, LPSTR_TEXTCALLBACKW);
}

// Valid only after ApplyDpi, from which the scale and the DPI come.
SIZE MainWindow::WindowSize() const {
  const SIZE client = {PixelsFromTwips(ScaledTwips(kClientWidthTwips, font_scale_), dpi_),
                       PixelsFromTwips(ScaledTwips(kClientHeightTwips, font_scale_), dpi_)};
  return WindowSizeFor(client, kStyle, 0, dpi_);
}

void MainWindow::ApplyDpi(UINT dpi) {
  dpi_ = dpi;
  HFONT old_font = font_;
  font_ = CreateMessageFont(dpi);
  font_scale_ = FontScaleOf(font_, dpi);
  HICON old_folder = folder_icon_;
  // The folder picture is 16 pixels at 96 DPI, the icon file has it drawn
  // for each scale.
  folder_icon_ = LoadIconSized(IDI_FOLDER, MulDiv(16, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI));
  HICON old_big = big_icon_;
  HICON old_small = small_icon_;
  big_icon_ = LoadIconSized(IDI_QUORVANE, MulDiv(32, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI));
  small_icon_ = LoadIconSized(IDI_QUORVANE, MulDiv(16, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI));
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big_icon_));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small_icon_));

  Place(generate_button_, kGenerateTwips, font_scale_, dpi);
  for (const BoxLayout& layout : kBoxLayouts) {
    Place(BoxOf(layout.box), layout.box_twips, font_scale_, dpi);
  }
  for (const LabelLayout& layout : kLabelLayouts) {
    Place(labels_[static_cast<std::size_t>(layout.box)], layout.twips, font_scale_, dpi);
  }
  for (std::size_t i = 0; i < std::size(kBoxLayouts); ++i) {
    Place(browse_buttons_[i], kBoxLayouts[i].button_twips, font_scale_, dpi);
    SendMessageW(browse_buttons_[i], BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(folder_icon_));
  }
  Place(stage_label_, kRunStageTwips, font_scale_, dpi);
  Place(progress_bar_, kRunProgressTwips, font_scale_, dpi);
  Place(cancel_button_, kCancelTwips, font_scale_, dpi);
  for (HWND child = GetWindow(window_, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  SendMessageW(tips_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, PixelsFromTwips(ScaledTwips(kClientWidthTwips, font_scale_), dpi));
  // Only now have the boxes their size and font: a box scrolls by whole
  // characters until the end fits its text's room at the time, and neither
  // a new size nor a new font scrolls it again.
  for (HWND box : path_boxes_) ShowPathEnd(box);
  InvalidateRect(window_, nullptr, TRUE);

  if (old_font != nullptr) DeleteObject(old_font);
  for (HICON icon : {old_folder, old_big, old_small}) {
    if (icon != nullptr) DestroyIcon(icon);
  }
}

void MainWindow::Deliver(const MSG& message) {
  if (PreTranslate(message)) return;
  // Tab moves between the controls; an access key presses its button or
  // moves to its label's box.
  if (window_ != nullptr && IsDialogMessageW(window_, const_cast<MSG*>(&message))) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

bool MainWindow::PreTranslate(const MSG& message) {
  if (message.message == WM_SYSKEYDOWN && message.wParam == VK_BACK && IsPathBox(GetFocus())) {
    // Not to the box, which would undo, but still seen by the system, so
    // that Alt's release does not then open the window's menu.
    DefWindowProcW(message.hwnd, message.message, message.wParam, message.lParam);
    return true;
  }
  if ((message.message != WM_KEYDOWN && message.message != WM_CHAR) || window_ == nullptr) return false;
  HWND focus = GetFocus();
  if (focus == nullptr || (focus != window_ && GetParent(focus) != window_)) return false;
  const bool escape = message.message == WM_KEYDOWN ? message.wParam == VK_ESCAPE : message.wParam == 0x1B;
  if (escape) {
    if (message.message == WM_KEYDOWN && session_.CancelByKey()) ShowProgress();
    return true;
  }
  const bool enter = message.message == WM_KEYDOWN ? message.wParam == VK_RETURN : message.wParam == L'\r';
  if (!enter || focus == window_) return false;
  const bool repeated = (message.lParam & (1L << 30)) != 0;
  if (message.message == WM_KEYDOWN && !repeated && IsWindowEnabled(focus) &&
      (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0) {
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED),
                 reinterpret_cast<LPARAM>(focus));
  }
  // Enter runs nothing in a path box, and is not passed on as a character.
  return true;
}

// The model does not follow typing, so this has to run before the model is asked for anything that
// depends on the boxes. OnGenerate, OnBrowse and OnDrop each do so first.
void MainWindow::ReadBoxesIntoModel() {
  for (const PathBoxId box : kPathBoxes) model_.SetText(box, Utf8FromWide(TextOf(BoxOf(box))));
}

void MainWindow::OnGenerate() {
  if (IsRunning()) return;
  ReadBoxesIntoModel();
  const RunPaths paths = model_.StartRun();
  SetRunning(true);
  ShowSettingsNotice();
  // The callback holds a copy of the window handle, not the object. PostMessageW only queues the
  // message and returns, so the run's thread never waits for the window, and OnRunEnded runs later
  // from the message loop.
  session_.Start(paths, [window = window_] { PostMessageW(window, kRunEndedMessage, 0, 0); });
}

void MainWindow::OnBrowse(PathBoxId box) {
  if (IsRunning()) return;
  ReadBoxesIntoModel();
  const BrowseStart start = model_.StartOfBrowse(box);
  const BoxLayout& layout = *std::find_if(std::begin(kBoxLayouts), std::end(kBoxLayouts),
                                          [box](const BoxLayout& each) { return each.box == box; });
  const std::optional<std::wstring> chosen =
      dialogs_->BrowseForFile(window_, IsNewFile(box), WideFromUtf8(start.folder),
                              WideFromUtf8(start.file_name), layout);
  if (!chosen) return;
  model_.Browsed(box, Utf8FromWide(*chosen));
  SetWindowTextW(BoxOf(box), chosen->c_str());
  ShowPathEnd(BoxOf(box));
  ShowSettingsNotice();
}

void MainWindow::OnDrop(HDROP drop) {
  POINT at{};
  const bool inside = DragQueryPoint(drop, &at) != 0;
  const UINT files = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  std::wstring path;
  if (files == 1) {
    path.resize(DragQueryFileW(drop, 0, nullptr, 0) + 1);
    path.resize(DragQueryFileW(drop, 0, path.data(), static_cast<UINT>(path.size())));
  }
  DragFinish(drop);
  if (IsRunning() || !inside || path.empty()) return;
  HWND target = ChildWindowFromPointEx(window_, at, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
  for (const PathBoxId box : kPathBoxes) {
    if (BoxOf(box) != target) continue;
    ReadBoxesIntoModel();
    model_.Browsed(box, Utf8FromWide(path));
    SetWindowTextW(target, path.c_str());
    ShowPathEnd(target);
    ShowSettingsNotice();
    return;
  }
}

void MainWindow::ShowPathEnd(HWND box) const {
  if (GetFocus() == box) return;
  // The box scrolls only as far as its caret needs: to the start first, so
  // that a path that fits shows whole, then to the end.
  const int length = GetWindowTextLengthW(box);
  SendMessageW(box, EM_SETSEL, 0, 0);
  SendMessageW(box, EM_SCROLLCARET, 0, 0);
  SendMessageW(box, EM_SETSEL, length, length);
  SendMessageW(box, EM_SCROLLCARET, 0, 0);
}

bool MainWindow::IsPathBox(HWND control) const {
  return control != nullptr && std::find(path_boxes_.begin(), path_boxes_.end(), control) != path_boxes_.end();
}

void MainWindow::OnNextControl(WPARAM w, LPARAM l) {
  if (l != 0) {
    const auto control = reinterpret_cast<HWND>(w);
    const bool label = std::find(labels_.begin(), labels_.end(), control) != labels_.end();
    access_key_label_ = label ? control : nullptr;
    return;
  }
  const HWND label = std::exchange(access_key_label_, nullptr);
  if (label == nullptr || w != 0 || IsRunning()) return;
  const HWND box = path_boxes_[static_cast<std::size_t>(std::find(labels_.begin(), labels_.end(), label) -
                                                         labels_.begin())];
  SendMessageW(box, EM_SETSEL, 0, -1);
  SetFocus(box);
}

// The notice shares the stage line with the progress display: ShowProgress writes over it, and
// SetProgressVisible(false) hides it.
void MainWindow::ShowSettingsNotice() {
  const std::string notice = model_.TakeSettingsNotice();
  if (notice.empty()) return;
  SetWindowTextW(stage_label_, WideFromUtf8(notice).c_str());
  ShowWindow(stage_label_, SW_SHOWNA);
}

// A disabled control receives no keys. ShowProgress calls this last, since it may just have
// disabled Cancel while that had the focus.
void MainWindow::KeepFocusUsable() {
  HWND focus = GetFocus();
  if (focus == nullptr || !IsChild(window_, focus) || IsWindowEnabled(focus)) return;
  // The window itself takes the keys, so that Escape still reaches it.
  SetFocus(window_);
}

void MainWindow::OnCancel() {
  // Shows the new state at once instead of at the next timer tick.
  if (session_.Cancel()) ShowProgress();
}

void MainWindow::SetRunning(bool running) {
  // Files dropped during a run are refused from the start: the pointer says so.
  DragAcceptFiles(window_, !running);
  if (running) {
    // Disabling the focused Generate button would leave the keyboard
    // nowhere; a box would take keys that change nothing. The window holds
    // the focus until Cancel shows.
    SetFocus(window_);
  }
  EnableWindow(generate_button_, !running);
  for (HWND button : browse_buttons_) EnableWindow(button, !running);
  // Read-only rather than disabled, so a path can still be scrolled, selected and copied during a
  // run.
  for (HWND box : path_boxes_) SendMessageW(box, EM_SETREADONLY, running, 0);
  if (running) {
    SetTimer(window_, kProgressTimer, kProgressInterval, nullptr);
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  } else {
    KillTimer(window_, kProgressTimer);
    SetProgressVisible(false);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    // Comes after Generate is enabled again, because a disabled control cannot take the keyboard.
    SetFocus(generate_button_);
  }
}

void MainWindow::SetProgressVisible(bool visible) {
  for (HWND control : {stage_label_, progress_bar_, cancel_button_}) {
    ShowWindow(control, visible ? SW_SHOWNA : SW_HIDE);
  }
}

// Copies the session's current state to the controls. The timer calls it, and so do cancelling and
// closing, to show their effect without delay. Until the session wants progress shown, it changes
// nothing.
void MainWindow::ShowProgress() {
  const RunView view = session_.progress();
  if (!view.show_progress) return;
  SetWindowTextW(stage_label_, WideFromUtf8(view.stage).c_str());
  SendMessageW(progress_bar_, PBM_SETPOS, static_cast<WPARAM>(view.percent), 0);
  EnableWindow(cancel_button_, view.can_cancel);
  // The Cancel button stands for all three progress controls, which are shown and hidden together.
  // The focus moves to Cancel only on the call that reveals them, so later ticks do not take it
  // from a box the user has gone to.
  if (!IsWindowVisible(cancel_button_)) {
    SetProgressVisible(true);
    if (view.can_cancel) SetFocus(cancel_button_);
  }
  KeepFocusUsable();
}

// The controls are usable again before the message is shown. Closing comes last, so the user sees
// the outcome first and the window is still there to own the message.
void MainWindow::OnRunEnded() {
  if (!session_.Poll()) return;
  SetRunning(false);
  if (const std::optional<MessageView>& message = session_.outcome()) {
    dialogs_->ShowMessage(window_, *message);
  }
  if (session_.ShouldClose()) DestroyWindow(window_);
}

// Supplies a path box's tip when the tooltip asks for it. The browse buttons got fixed texts, so
// only boxes lead here.
bool MainWindow::OnNotify(const NMHDR& header) {
  if (header.hwndFrom != tips_ || header.code != TTN_GETDISPINFOW) return false;
  auto& info = const_cast<NMTTDISPINFOW&>(reinterpret_cast<const NMTTDISPINFOW&>(header));
  const auto box = reinterpret_cast<HWND>(header.idFrom);
  // Kept in a member because the tooltip reads the text through a pointer after this method has
  // returned.
  tip_text_ = TextOf(box);
  HDC context = GetDC(box);
  // The width must be measured in the box's own font, which a fresh device context does not have
  // selected.
  const HGDIOBJ old = SelectObject(context, font_);
  SIZE extent{};
  GetTextExtentPoint32W(context, tip_text_.c_str(), static_cast<int>(tip_text_.size()), &extent);
  SelectObject(context, old);
  ReleaseDC(box, context);
  RECT inside{};
  SendMessageW(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&inside));
  // An empty tip shows nothing: the box shows its whole path itself.
  if (extent.cx <= inside.right - inside.left) tip_text_.clear();
  info.lpszText = tip_text_.data();
  return true;
}

// The object's pointer arrives with WM_NCCREATE and is stored in the window for all later
// messages. Messages that come before it find no pointer and get the default handling.
LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* main = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    main->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(main));
  }
  auto* main = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return main != nullptr ? main->Handle(window, message, w, l) : DefWindowProcW(window, message, w, l);
}

LRESULT MainWindow::Handle(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND: {
      if (HIWORD(w) == EN_KILLFOCUS && IsPathBox(reinterpret_cast<HWND>(l))) {
        // Left for another control, a box shows its end again; left for
        // another window, it stays as the user had it.
        PostMessageW(window_, kBoxLeftMessage, 0, l);
        return 0;
      }
      if (HIWORD(w) != BN_CLICKED) break;
      const int id = LOWORD(w);
      if (id == kGenerateId) OnGenerate();
      if (id >= kFirstBrowseId && id < kFirstBrowseId + static_cast<int>(std::size(kBoxLayouts))) {
        OnBrowse(kBoxLayouts[id - kFirstBrowseId].box);
      }
      // Escape, which the system passes on as IDCANCEL, cancels a run.
      if (id == kCancelId || id == IDCANCEL) OnCancel();
      return 0;  // Enter, passed on as IDOK, does nothing
    }
    case WM_DROPFILES:
      OnDrop(reinterpret_cast<HDROP>(w));
      return 0;
    case WM_SETTINGCHANGE:
      // A new message font lays the window out anew.
      if (w == SPI_SETNONCLIENTMETRICS) {
        ApplyDpi(dpi_);
        const SIZE outer = WindowSize();
        SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
      }
      break;
    case WM_NOTIFY:
      if (OnNotify(*reinterpret_cast<const NMHDR*>(l))) return 0;
      break;
    case WM_TIMER:
      if (w == kProgressTimer) ShowProgress();
      return 0;
    case kRunEndedMessage:
      OnRunEnded();
      return 0;
    case kBoxLeftMessage: {
      HWND focus = GetFocus();
      if (focus == window_ || IsChild(window_, focus)) ShowPathEnd(reinterpret_cast<HWND>(l));
      return 0;
    }
    case WM_NEXTDLGCTL:
      OnNextControl(w, l);
      return 0;
    case WM_SETCURSOR:
      if (IsRunning() && LOWORD(l) == HTCLIENT) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(w) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(window_, focus)) focus_ = focus;
      } else if (focus_ != nullptr && IsWindowEnabled(focus_) && !(IsRunning() && IsPathBox(focus_))) {
        SetFocus(focus_);
      } else if (IsRunning()) {
        SetFocus(window_);
      }
      return 0;
    case WM_DPICHANGED: {
      ApplyDpi(HIWORD(w));
      MoveToSuggestedPlace(window_, l);
      return 0;
    }
    case WM_CLOSE:
      if (!IsRunning()) {
        DestroyWindow(window_);
      } else {
        // Closing during a run cancels it and closes once it has stopped.
        session_.CloseWhenEnded();
        ShowProgress();
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(session_.ExitStatus());
      return 0;
    case WM_NCDESTROY:
      window_ = nullptr;
      break;
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace quorvane::win32
