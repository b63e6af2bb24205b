#include "ui/window_model.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <utility>

#include "errors/generation_error.h"
#include "text/utf8_from_windows1252.h"

namespace quorvane {
namespace {

constexpr std::string_view kMessageCaption = "QuorvaneFinal2";
constexpr std::string_view kLastFolderKey = "LastFolder";
// A run shorter than this is over before progress would help.
constexpr std::chrono::milliseconds kProgressDelay{500};

std::size_t IndexOf(PathBoxId box) { return static_cast<std::size_t>(box); }

int Percent(std::uint64_t part, std::uint64_t whole) {
  if (whole == 0) return 0;
  return static_cast<int>(std::min<std::uint64_t>(part, whole) * 100 / whole);
}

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

WindowModel::WindowModel(SettingsStore& settings, FolderProbe folder_exists)
    : settings_(settings), folder_exists_(std::move(folder_exists)) {
  for (const PathBoxId box : kPathBoxes) {
    texts_[IndexOf(box)] = settings_.Read(BoxName(box)).value_or(std::string(InitialText(box)));
  }
  last_folder_ = settings_.Read(kLastFolderKey).value_or(std::string());
}

const std::string& WindowModel::Text(PathBoxId box) const { return texts_[IndexOf(box)]; }

void WindowModel::SetText(PathBoxId box, std::string text) { texts_[IndexOf(box)] = std::move(text); }

BrowseStart WindowModel::StartOfBrowse(PathBoxId box) const {
  const std::filesystem::path path = PathFromUtf8(Text(box));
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
  if (chosen.has_parent_path()) last_folder_ = Utf8FromPath(chosen.parent_path());
  SetText(box, std::move(path));
}

RunPaths WindowModel::StartRun() {
  for (const PathBoxId box : kPathBoxes) settings_.Write(BoxName(box), Text(box));
  settings_.Write(kLastFolderKey, last_folder_);
  const auto path = [this](PathBoxId box) { return PathFromUtf8(Text(box)); };
  return {path(PathBoxId::kXmlExport), path(PathBoxId::kExistingDat), path(PathBoxId::kNewDat),
          path(PathBoxId::kExistingDis), path(PathBoxId::kNewDis)};
}

RunView WindowModel::ViewOf(const RunMonitor::Progress& progress,
                            std::chrono::milliseconds elapsed) {
  RunView view;
  view.show_progress = elapsed >= kProgressDelay;
  view.can_cancel = progress.can_cancel;
  if (!progress.writing) {
    // Reading is the first half of the run, writing the second.
    view.percent = Percent(progress.export_read + progress.existing_read,
                           progress.export_size + progress.existing_size) / 2;
    view.stage = "Reading: export " +
                 std::to_string(Percent(progress.export_read, progress.export_size)) +
                 "%, existing files " +
                 std::to_string(Percent(progress.existing_read, progress.existing_size)) + "%";
  } else {
    const int written = Percent(progress.existing_copied, progress.existing_size);
    view.percent = 50 + written / 2;
    view.stage = "Writing the new files: " + std::to_string(written) + "%";
  }
  return view;
}

MessageView WindowModel::ReportMessage(std::string_view report) {
  return {false, std::string(kMessageCaption), Utf8FromWindows1252(report)};
}

MessageView WindowModel::ErrorMessage(const GenerationError& error) {
  std::string text = Utf8FromWindows1252(error.what());
  // What the run did before it stopped is a paragraph of its own.
  if (!error.note().empty()) text += "\r\n\r\n" + Utf8FromWindows1252(error.note());
  return {true, std::string(kMessageCaption), std::move(text)};
}

MessageView WindowModel::FaultMessage(std::string_view what) {
  return {true, std::string(kMessageCaption), "Error: " + std::string(what)};
}

std::optional<MessageView> WindowModel::OutcomeOf(const std::function<std::string()>& run,
                                                 const RunMonitor& monitor) {
  try {
    return ReportMessage(run());
  } catch (const GenerationError& error) {
    // A cancelled run replaced nothing, whatever stopped it first.
    if (monitor.Cancelled()) return std::nullopt;
    return ErrorMessage(error);
  } catch (const std::exception& error) {
    return FaultMessage(error.what());
  }
}

}  // namespace quorvane
