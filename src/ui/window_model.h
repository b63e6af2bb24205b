#ifndef QUORVANE_UI_WINDOW_MODEL_H_
#define QUORVANE_UI_WINDOW_MODEL_H_

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "io/native_path.h"  // PathFromUtf8, Utf8FromPath
#include "run/generation_run.h"
#include "run/run_monitor.h"

namespace quorvane {

class GenerationError;

// The window's five path boxes.
enum class PathBoxId { kXmlExport, kExistingDis, kExistingDat, kNewDis, kNewDat };
inline constexpr std::array<PathBoxId, 5> kPathBoxes = {PathBoxId::kXmlExport, PathBoxId::kExistingDis,
                                                      PathBoxId::kExistingDat, PathBoxId::kNewDis,
                                                      PathBoxId::kNewDat};

// The box's control name ("InXMLFile"), also its key among the settings.
std::string_view BoxName(PathBoxId box);
// The text a box holds at a first start ("c:\lumtra\xmlprocess\xmlout3.xml").
std::string_view InitialText(PathBoxId box);
// Whether the box names a file to be written.
bool IsNewFile(PathBoxId box);

// Where a user's choices are kept from one program start to the next. Keys
// and values are UTF-8 text.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::optional<std::string> Read(std::string_view key) const = 0;
  virtual void Write(std::string_view key, std::string_view value) = 0;
};

// Where a browse starts: a folder (empty for the user's home folder) and the
// file name to select in it (empty for none).
struct BrowseStart {
  std::string folder;
  std::string file_name;
  friend bool operator==(const BrowseStart&, const BrowseStart&) = default;
};

// What the window shows while a run goes on.
struct RunView {
  bool show_progress = false;  // only for a run that has taken a while
  int percent = 0;             // of the whole run, 0 to 100
  std::string stage;           // e.g. "Reading: export 45%, existing files 30%"
  bool can_cancel = true;
};

// A box to show when a run ends.
struct MessageView {
  bool is_error = false;
  std::string caption;
  std::string text;  // UTF-8, lines ending in CR LF as the core made them
};

// The window's behaviour without a toolkit: what the boxes hold, where each
// browse starts, what a run shows. A window front end keeps one and shows
// it. Text is UTF-8.
class WindowModel {
 public:
  // Tells whether a folder exists; the file system's answer in the program.
  using FolderProbe = std::function<bool(const std::filesystem::path&)>;

  // Restores the boxes and the last browsed folder from `settings`, or
  // starts from the initial texts. `settings` must outlive the model.
  WindowModel(SettingsStore& settings, FolderProbe folder_exists);

  const std::string& Text(PathBoxId box) const;
  void SetText(PathBoxId box, std::string text);

  // The box's own folder with its file name selected, when that folder
  // exists; otherwise the last folder any browse ended in, with no name, so
  // that a dialog never shows another box's file.
  BrowseStart StartOfBrowse(PathBoxId box) const;
  // The user chose `path` for `box`.
  void Browsed(PathBoxId box, std::string path);

  // Saves the five paths and the last folder for the next start and returns
  // the run's paths, taken as typed.
  RunPaths StartRun();

  // What to show `elapsed` into a run that has got as far as `progress`.
  static RunView ViewOf(const RunMonitor::Progress& progress, std::chrono::milliseconds elapsed);

  // The box for a run's report (Windows-1252, as the core made it), for the
  // error that stopped it, and for a fault of the program itself.
  static MessageView ReportMessage(std::string_view report);
  static MessageView ErrorMessage(const GenerationError& error);
  static MessageView FaultMessage(std::string_view what);
  // Runs `run` (a run watched by `monitor`) to its end and returns the box to
  // show then: the report, the error that stopped it or a fault of the
  // program; nothing when a cancel was accepted, since no run took place.
  static std::optional<MessageView> OutcomeOf(const std::function<std::string()>& run,
                                              const RunMonitor& monitor);

 private:
  SettingsStore& settings_;
  FolderProbe folder_exists_;
  std::array<std::string, kPathBoxes.size()> texts_;
  std::string last_folder_;
};

}  // namespace quorvane

#endif  // QUORVANE_UI_WINDOW_MODEL_H_
