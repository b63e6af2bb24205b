/*
 * Holds the path boxes' texts in memory and moves them between the settings store, the file
 * dialogs and the run. The constructor fills texts_ from the store; after that, browses and runs
 * read the boxes from texts_. SetText changes memory only, while Browsed and StartRun also write
 * through Save. Save holds on to a failure until TakeSettingsNotice words it and clears it, so of
 * several failed saves between two calls only the first is told.
 */
#include "ui/window_model.h"

#include <system_error>
#include <utility>

namespace quorvane {
namespace {

constexpr std::string_view kLastFolderKey = "LastFolder";
constexpr std::string_view kCannotReadNotice =
    "The saved paths could not be read: the boxes show the first-start paths.";
constexpr std::string_view kCannotWriteNotice = "The paths could not be saved for the next start";

// Box ids index texts_ and the tables in BoxName and InitialText, so their order must follow the
// enum's: kNewDis is 3 and reads "NewDISFile".
std::size_t IndexOf(PathBoxId box) { return static_cast<std::size_t>(box); }

}  // namespace

std::string_view BoxName(PathBoxId box) {
  constexpr std::array<std::string_view, kPathBoxes.size()> kNames = {
      "InXMLFile", "InDISFile", "InDATFile", "NewDISFile", "NewDATFile"};
  return kNames[IndexOf(box)];
}

std::string_view InitialText(PathBoxId box) {
  constexpr std::array<std::string_view, kPathBoxes.size()> kTexts = {
      R"(c:\lumtra\xmlprocess\xmlout3.xml)", R"(c:\lumtra\xmlprocess\inputtotest\kirndis.dis)",
      R"(c:\lumtra\xmlprocess\inputtotest\kirndat.dat)", R"(c:\lumtra\xmlprocess\newdisfile.dis)",
      R"(c:\lumtra\xmlprocess\newdatfile.dat)"};
  return kTexts[IndexOf(box)];
}

bool IsNewFile(PathBoxId box) { return box == PathBoxId::kNewDis || box == PathBoxId::kNewDat; }

// The result is a view into `text` and must not outlive it.
std::string_view PathTextOfBox(std::string_view text, bool windows) {
  // A lone quote is both first and last character; the length check keeps it from passing as a
  // pair. Two quotes with nothing between them do pass and give an empty path.
  if (!windows || text.size() < 2 || text.front() != '"' || text.back() != '"') return text;
  const std::string_view inner = text.substr(1, text.size() - 2);
  // Quotes inside are no single pair round a path; the run reports the text.
  if (inner.find('"') != std::string_view::npos) return text;
  return inner;
}

WindowModel::WindowModel(SettingsStore& settings, FolderProbe folder_exists)
    : settings_(settings), folder_exists_(std::move(folder_exists)) {
  if (!folder_exists_) {
    folder_exists_ = [](const std::filesystem::path& folder) {
      std::error_code error;
      // With an error code this does not throw: a folder that cannot be examined counts as
      // missing.
      return std::filesystem::is_directory(folder, error);
    };
  }
  for (const PathBoxId box : kPathBoxes) {
    // Only an absent value falls back to the initial text; one read as empty leaves the box empty.
    texts_[IndexOf(box)] = settings_.Read(BoxName(box)).value_or(std::string(InitialText(box)));
  }
  last_folder_ = settings_.Read(kLastFolderKey).value_or(std::string());
  read_failed_ = settings_.CannotRead();
}

const std::string& WindowModel::Text(PathBoxId box) const { return texts_[IndexOf(box)]; }

void WindowModel::SetText(PathBoxId box, std::string text) { texts_[IndexOf(box)] = std::move(text); }

BrowseStart WindowModel::StartOfBrowse(PathBoxId box) const {
  const std::filesystem::path path = PathFromUtf8(PathTextOfBox(Text(box)));
  // A bare "kirn.dat" has no parent and "/models/" no file name, so both go on to the last folder.
  if (path.has_parent_path() && path.has_filename()) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(path.parent_path(), error);
    if (!error && folder_exists_(folder)) {
      return {Utf8FromPath(folder), Utf8FromPath(path.filename())};
    }
  }
  if (!last_folder_.empty() && folder_exists_(PathFromUtf8(last_folder_))) {
    return {last_folder_, std::string()};
  }
  return {};
}

void WindowModel::Browsed(PathBoxId box, std::string path) {
  const std::filesystem::path chosen = PathFromUtf8(path);
  // A path without a folder leaves the last one as it was.
  if (chosen.has_parent_path()) last_folder_ = Utf8FromPath(chosen.parent_path());
  SetText(box, std::move(path));
  // Browsed paths survive a window closed without a run.
  Save(BoxName(box), Text(box));
  Save(kLastFolderKey, last_folder_);
}

RunPaths WindowModel::StartRun() {
  // The next start shows the path the run used, without a pasted path's quotes.
  for (const PathBoxId box : kPathBoxes) {
    // The copy is needed: PathTextOfBox returns a view into the very string that SetText replaces.
    SetText(box, std::string(PathTextOfBox(Text(box))));
    Save(BoxName(box), Text(box));
  }
  Save(kLastFolderKey, last_folder_);
  const auto path = [this](PathBoxId box) { return PathFromUtf8(Text(box)); };
  // RunPaths takes each .dat before its .dis, unlike kPathBoxes; a swap would still compile, as
  // all are paths.
  return {path(PathBoxId::kXmlExport), path(PathBoxId::kExistingDat), path(PathBoxId::kNewDat),
          path(PathBoxId::kExistingDis), path(PathBoxId::kNewDis)};
}

std::string WindowModel::TakeSettingsNotice() {
  std::string notice;
  const auto say = [&notice](std::string_view text) {
    if (!notice.empty()) notice += ' ';
    notice += text;
  };
  if (read_failed_ && !read_failure_told_) {
    read_failure_told_ = true;
    say(kCannotReadNotice);
  }
  if (write_failure_) {
    std::string cannot_write(kCannotWriteNotice);
    if (!write_failure_->where.empty()) cannot_write += " in '" + write_failure_->where + "'";
    if (!write_failure_->why.empty()) cannot_write += ": " + write_failure_->why;
    say(cannot_write + ".");
    // Cleared once told, so that a later save that fails is noted and told again.
    write_failure_.reset();
  }
  return notice;
}

void WindowModel::Save(std::string_view key, std::string_view value) {
  // The first failure of a save tells why; the keys after it fail alike.
  if (!settings_.Write(key, value) && !write_failure_) write_failure_ = settings_.LastWriteFailure();
}

// "added:\r\n" becomes "added:", an empty line, then the notice.
std::string WithNotice(std::string text, std::string_view notice) {
  if (notice.empty()) return text;
  if (!text.empty()) {
    // The text's own line ends, and an empty line before the notice.
    while (text.ends_with("\r\n")) text.resize(text.size() - 2);
    text += "\r\n\r\n";
  }
  return text += notice;
}

}  // namespace quorvane
