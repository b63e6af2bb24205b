/*
 * Gets the DPI, window sizes and message font for a given monitor. Each function tries the
 * per-monitor call from user32 first and falls back to the system-wide one where that call is
 * absent or fails. The looked-up address is kept in a function static, so the search by name
 * happens once per call, and a failed search is remembered as null.
 */
#include "ui/win32/dpi.h"

namespace quorvane {
namespace {

// The per-monitor calls, looked up at run time so that the program still
// starts on a system without them.
template <typename Function>
Function UserCall(const char* name) {
  static const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 == nullptr ? nullptr
                           : reinterpret_cast<Function>(
                                 reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

UINT SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

}  // namespace

UINT DpiOf(HWND window) {
  using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
  static const auto get_dpi = UserCall<GetDpiForWindowCall>("GetDpiForWindow");
  // Zero stands for no answer here, be it a missing call, a null window or a failed query, and
  // leads to the system's DPI.
  const UINT dpi = get_dpi != nullptr && window != nullptr ? get_dpi(window) : 0;
  return dpi != 0 ? dpi : SystemDpi();
}

SIZE WindowSizeFor(SIZE client, DWORD style, DWORD ex_style, UINT dpi) {
  using AdjustCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjust = UserCall<AdjustCall>("AdjustWindowRectExForDpi");
  // The client area starts at 0,0, so the frame pushes left and top below zero. If {0, 0, 400,
  // 300} grows to {-3, -26, 403, 303}, the window is 406 by 329.
  RECT rect = {0, 0, client.cx, client.cy};
  if (adjust == nullptr || !adjust(&rect, style, FALSE, ex_style, dpi)) {
    AdjustWindowRectEx(&rect, style, FALSE, ex_style);
  }
  return {rect.right - rect.left, rect.bottom - rect.top};
}

void MoveToSuggestedPlace(HWND window, LPARAM suggested) {
  const RECT* place = reinterpret_cast<const RECT*>(suggested);
  SetWindowPos(window, nullptr, place->left, place->top, place->right - place->left,
               place->bottom - place->top, SWP_NOZORDER | SWP_NOACTIVATE);
}

HFONT CreateMessageFont(UINT dpi) {
  using ParametersCall = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
  static const auto parameters_for_dpi = UserCall<ParametersCall>("SystemParametersInfoForDpi");
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (parameters_for_dpi != nullptr &&
      parameters_for_dpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi)) {
    return CreateFontIndirectW(&metrics.lfMessageFont);
  }
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
    // These metrics are for the system's DPI, so the height is rescaled: -12 at 96 becomes -18 at
    // 144. The sign stays, as a negative height means character height.
    metrics.lfMessageFont.lfHeight =
        MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi), static_cast<int>(SystemDpi()));
    return CreateFontIndirectW(&metrics.lfMessageFont);
  }
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace quorvane
