// The window's handling of dropped files, run by keyboard_run_test.sh on a
// virtual display (windows need one under Wine): the real window with test
// dialogs, a run that waits for the test, and settings in memory. The drop
// itself is the message the system sends (WM_DROPFILES), made here, since no
// drag source exists there. Prints each failure; exits 1 after any.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/memory_settings_store.h"
#include "ui/win32/main_window.h"
#include "ui/win32/wide_text.h"
#include "ui/win32/window_test_support.h"

namespace {

using quorvane::win32::Boxes;
using quorvane::win32::Drop;
using quorvane::win32::MainWindow;
using quorvane::win32::TextOf;

quorvane::win32::Checks Check("drop_test");

}  // namespace

int wmain() {
  auto settings = std::make_unique<quorvane::MemorySettingsStore>();
  const quorvane::MemorySettingsStore& saved = *settings;
  quorvane::win32::TestWindow test(std::move(settings));
  MainWindow& window = test.window();
  if (!window.Show()) return 1;
  const std::vector<HWND> boxes = Boxes(window.window());
  Check(boxes.size() == 5, "the window has not five boxes");
  if (boxes.size() != 5) return 1;
  HWND dat = boxes[2];  // the input .DAT file's box
  const std::wstring chosen = L"Z:\\模型 数据\\kirn.dat";
  const std::wstring before = TextOf(boxes[0]);

  Check((GetWindowLongPtrW(window.window(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0,
        "the window does not take dropped files");
  Drop(window.window(), dat, {chosen});
  Check(TextOf(dat) == chosen, "one file dropped on a box is not its text");
  Check(saved.values().count("InDATFile") == 1 &&
            saved.values().at("InDATFile") == quorvane::Utf8FromWide(chosen),
        "a dropped path is not saved as a browsed one is");
  Drop(window.window(), boxes[0], {L"Z:\\a.xml", L"Z:\\b.xml"});
  Check(TextOf(boxes[0]) == before, "two files dropped changed a box");

  window.OnGenerate();
  Check((GetWindowLongPtrW(window.window(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) == 0,
        "the window takes dropped files during a run");
  Drop(window.window(), boxes[0], {L"Z:\\during.xml"});
  Check(TextOf(boxes[0]) == before, "a file dropped during a run changed a box");
  Check(test.EndRun(), "the window did not close after the run");
  return Check.Finish();
}
