#ifndef QUORVANE_UI_WINDOW_MODEL_H_
#define QUORVANE_UI_WINDOW_MODEL_H_

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "io/native_path.h"  // PathFromUtf8, Utf8FromPath, kWindowsPaths
#include "run/generation_run.h"

namespace quorvane {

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

// Which settings could not be saved and why, as the system says: a file
// (or registry key) and a reason ("Permission denied"). Either may be empty
// when a store cannot tell.
struct WriteFailure {
  std::string where;
  std::string why;
};

// Where a user's choices are kept from one program start to the next. Keys
// and values are UTF-8 text. A store never fails silently: the window says
// what Write and CannotRead report.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The value saved under `key`; nothing when none was saved or when the
  // saved settings cannot be read.
  virtual std::optional<std::string> Read(std::string_view key) const = 0;
  // Saves `value` under `key` at once, so that it survives however the
  // program ends. Returns false when it could not be saved.
  virtual bool Write(std::string_view key, std::string_view value) = 0;
  // Whether saved settings exist that cannot be read (unreadable, or not in
  // the store's format), so that Read answers nothing. Having none saved, as
  // at a first start, is no failure.
  virtual bool CannotRead() const = 0;
  // After a Write that failed: where and why, as far as the store can tell.
  virtual WriteFailure LastWriteFailure() const { return {}; }
};

// A run's report or error with what the window has to say besides, such as
// a notice about the settings, as a paragraph of its own after it: the box
// at the end of a run is what is still seen before the program ends.
std::string WithNotice(std::string text, std::string_view notice);

// The path a box's text names. On Windows a text wrapped in one pair of
// double quotes, as Explorer's "Copy as path" gives it, is read without
// them, since no Windows file name holds a double quote; elsewhere, where a
// name may, the text is taken as it is. `windows` is for tests.
std::string_view PathTextOfBox(std::string_view text, bool windows = kWindowsPaths);

// Where a browse starts: a folder (empty for the user's home folder) and the
// file name to select in it (empty for none).
struct BrowseStart {
  std::string folder;
  std::string file_name;
  friend bool operator==(const BrowseStart&, const BrowseStart&) = default;
};

// The window's boxes without a toolkit: what they hold, where each browse
// starts, and what they keep for the next start; RunSession has the run. A
// window front end keeps one and shows it. Text is UTF-8.
class WindowModel {
 public:
  // Tells whether a folder exists; the file system's answer in the program.
  using FolderProbe = std::function<bool(const std::filesystem::path&)>;

  // Restores the boxes and the last browsed folder from `settings`, or
  // starts from the initial texts. `settings` must outlive the model.
  // Without `folder_exists`, the file system answers.
  explicit WindowModel(SettingsStore& settings, FolderProbe folder_exists = nullptr);

  const std::string& Text(PathBoxId box) const;
  void SetText(PathBoxId box, std::string text);

  // The box's own folder (as PathTextOfBox reads the box) with its file
  // name selected, when that folder exists; otherwise the last folder any browse ended in, with no name, so
  // that a dialog never shows another box's file.
  BrowseStart StartOfBrowse(PathBoxId box) const;
  // The user chose `path` for `box`: saves it and the folder it is in for
  // the next start.
  void Browsed(PathBoxId box, std::string path);

  // Reads each box as PathTextOfBox does, keeps that as its text, saves the
  // five paths and the last folder for the next start and returns them as
  // the run's paths: the run and the next start use the same paths.
  RunPaths StartRun();

  // What to say about settings that could not be read (at the start, said
  // once) or saved (by each Browsed or StartRun that failed to, naming the
  // file and the reason); empty when there is nothing new to say. The
  // window asks after each of those calls.
  std::string TakeSettingsNotice();

 private:
  // Writes to the settings, noting a failure.
  void Save(std::string_view key, std::string_view value);

  SettingsStore& settings_;
  FolderProbe folder_exists_;
  std::array<std::string, kPathBoxes.size()> texts_;
  std::string last_folder_;
  bool read_failed_ = false;
  bool read_failure_told_ = false;
  // Since the last TakeSettingsNotice.
  std::optional<WriteFailure> write_failure_;
};

}  // namespace quorvane

#endif  // QUORVANE_UI_WINDOW_MODEL_H_
