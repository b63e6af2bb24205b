#ifndef QUORVANE_TESTING_GENERATION_FIXTURE_H_
#define QUORVANE_TESTING_GENERATION_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "errors/generation_error.h"
#include "testing/scratch_directory.h"

namespace quorvane {

// An export whose root holds the given `ControlPoint` attribute lists, e.g.
// ExportXml({R"(ControlPointID="101" NextDownCP="-1")"}).
inline std::string ExportXml(const std::vector<std::string>& attribute_lists) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Export>\n";
  for (const std::string& attributes : attribute_lists) {
    xml += "  <ControlPoint " + attributes + "/>\n";
  }
  return xml + "</Export>\n";
}

// Lines joined with CR LF after each, as the generators write them.
inline std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The files directly in `folder` by name, each with its contents ("<folder>"
// for a folder), to compare what a run left with what was there before.
inline std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder)) {
    files[entry.path().filename().string()] =
        entry.is_directory() ? "<folder>" : ScratchDirectory::Read(entry.path());
  }
  return files;
}

// Runs `action`, which must throw GenerationError, and returns the error.
inline GenerationError CaptureError(const std::function<void()>& action) {
  try {
    action();
  } catch (const GenerationError& error) {
    return error;
  }
  ADD_FAILURE() << "expected a GenerationError";
  return GenerationError(0, "");
}

}  // namespace quorvane

#endif  // QUORVANE_TESTING_GENERATION_FIXTURE_H_
