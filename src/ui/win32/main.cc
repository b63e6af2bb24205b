#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "io/process_setup.h"
#include "ui/win32/main_window.h"

// The program takes no arguments. It ends when its window closes.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  quorvane::SetUpProcess();
  // The system's file dialogs are COM objects that want a single-threaded apartment.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS |
                                                       ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);

  int status = 0;
  {
    quorvane::win32::MainWindow window;
    if (!window.Show()) return 1;
    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) window.Deliver(message);
    status = got == 0 ? static_cast<int>(message.wParam) : 1;
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return status;
}
