// Feeds arbitrary bytes to the export loader as an export file. It must
// never crash or hang, and its outcome must hang together: error 9 naming
// the export, or a table whose values do not depend on which other names
// were chosen, in which order, nor on how the file's bytes arrive.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "errors/generation_error.h"
#include "fuzz_files.h"
#include "io/file_system.h"
#include "testing/faulty_file_system.h"
#include "xml/control_point_reader.h"

namespace {

using quorvane::fuzz::Fail;

// Names that share first letters, in different letter cases.
const std::vector<std::string> kNames = {"a", "AB", "abc", "ID", "ControlPointID", "v"};

// The export's values by point and name, or the failure phrase as its one
// value.
std::vector<std::vector<std::string>> Load(const std::filesystem::path& file,
                                           quorvane::FileSystem& file_system,
                                           const std::vector<std::string>& names) {
  const std::string start = "The XML export '" + file.string() + "' ";
  try {
    const quorvane::ControlPointTable table =
        quorvane::LoadControlPoints(file_system, {file, "XML export"}, names);
    std::vector<std::vector<std::string>> rows(table.size());
    for (std::size_t point = 0; point < table.size(); ++point) {
      for (std::size_t k = 0; k < names.size(); ++k) rows[point].emplace_back(table.Value(point, k));
    }
    return rows;
  } catch (const quorvane::GenerationError& error) {
    if (error.number() != quorvane::kErrorUnusableExport ||
        error.description().rfind(start, 0) != 0 || error.description().size() == start.size()) {
      Fail("not an unusable export: " + std::string(error.what()));
    }
    return {{"failure: " + error.description().substr(start.size())}};
  }
}

bool IsFailure(const std::vector<std::vector<std::string>>& loaded) {
  return loaded.size() == 1 && loaded[0].size() == 1;
}

// What kind of failure a phrase tells, without its details in brackets:
// where the parser places an error, and its reason, can depend on how the
// bytes arrive (after the root element, or within a UTF-16 character).
std::string_view KindOfFailure(std::string_view phrase) {
  return phrase.substr(0, phrase.find(" ("));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file = quorvane::fuzz::ProcessDirectory::Path() / "export.xml";
  quorvane::fuzz::WriteBytes(file, {reinterpret_cast<const char*>(data), size});
  quorvane::FileSystem& real = quorvane::RealFileSystem();
  // Not single bytes: the parser guesses an unmarked UTF-16 text from its
  // first two bytes only when it gets them together.
  quorvane::PiecewiseFileSystem pieces(2 + size % 6);

  const auto whole = Load(file, real, kNames);
  const auto in_pieces = Load(file, pieces, kNames);
  if (IsFailure(whole)) {
    if (!IsFailure(in_pieces) || KindOfFailure(in_pieces[0][0]) != KindOfFailure(whole[0][0])) {
      Fail("the failure depends on the sizes of the reads");
    }
    return 0;
  }
  if (in_pieces != whole) Fail("the values depend on the sizes of the reads");

  const std::vector<std::string> reversed(kNames.rbegin(), kNames.rend());
  const auto backwards = Load(file, real, reversed);
  const auto alone = Load(file, real, {"Id"});
  if (backwards.size() != whole.size() || alone.size() != whole.size()) {
    Fail("the number of control points depends on the names chosen");
  }
  for (std::size_t point = 0; point < whole.size(); ++point) {
    for (std::size_t k = 0; k < kNames.size(); ++k) {
      if (backwards[point][kNames.size() - 1 - k] != whole[point][k]) {
        Fail("the value of " + kNames[k] + " depends on the order of the names");
      }
    }
    if (alone[point][0] != whole[point][3]) Fail("the value of ID depends on the other names");
  }
  return 0;
}
