// Runs the whole generation on a fuzzed export, .DAT and .DIS file. The input
// holds the three files in that order, split by kSeparator (missing parts are
// empty files). Checks: the inputs are never changed; a run that stops does
// so with a described GenerationError and leaves neither new file, nor any
// other; a run that succeeds writes, in each new file, the old file's other
// lines in order with one record per control point in place of the old
// records.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "errors/generation_error.h"
#include "fuzz_files.h"
#include "io/file_system.h"
#include "records/number_format.h"
#include "run/generation_run.h"
#include "xml/control_point_reader.h"

namespace {

namespace fs = std::filesystem;
using quorvane::fuzz::Fail;

constexpr std::string_view kSeparator = "\n----8<----\n";

// The attributes a run writes, the identifier first.
const std::vector<std::string> kAttributes = {"ControlPointID", "NextDownCP", "DrainageArea",
                                              "CurveNumber",    "MeanPrecip", "Multiplier"};

std::vector<std::string_view> SplitInput(std::string_view input) {
  std::vector<std::string_view> parts;
  while (parts.size() < 2) {
    const auto at = input.find(kSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + kSeparator.size());
  }
  parts.push_back(input);
  parts.resize(3);
  return parts;
}

// The lines of an input file as the engine reads them: ended by LF or CR LF,
// a lone CR kept, a last line without line end counted.
std::vector<std::string> InputLines(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const auto end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (end == std::string_view::npos) {
      bytes = {};
    } else {
      bytes.remove_prefix(end + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    lines.emplace_back(line);
  }
  return lines;
}

// The lines of a written file, each of which must end with CR LF.
std::vector<std::string> WrittenLines(std::string_view bytes, std::string_view what) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const auto end = bytes.find("\r\n");
    if (end == std::string_view::npos) Fail(std::string(what) + ": a line without CR LF");
    lines.emplace_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 2);
  }
  return lines;
}

bool IsRecord(std::string_view line, std::string_view type) { return line.substr(0, 2) == type; }

// The new file must be the old one with its records of `type` replaced, at
// the first one's place, by one record per identifier in `ids`, each record
// starting with the type and the identifier.
void CheckNewFile(std::string_view old_bytes, std::string_view new_bytes, std::string_view type,
                  const std::vector<std::string>& ids) {
  const std::string what = "new " + std::string(type) + " file";
  std::vector<std::string> expected;
  bool block_written = false;
  for (const std::string& line : InputLines(old_bytes)) {
    if (!IsRecord(line, type)) {
      expected.push_back(line);
    } else if (!block_written) {
      for (const std::string& id : ids) expected.push_back(std::string(type) + id);
      block_written = true;
    }
  }
  const std::vector<std::string> actual = WrittenLines(new_bytes, what);
  if (actual.size() != expected.size()) Fail(what + ": wrong number of lines");
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const bool same = IsRecord(expected[i], type) ? actual[i].starts_with(expected[i])
                                                  : actual[i] == expected[i];
    if (!same) Fail(what + ": line " + std::to_string(i + 1) + " is not as expected");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts =
      SplitInput({reinterpret_cast<const char*>(data), size});
  const fs::path& dir = quorvane::fuzz::ProcessDirectory::Path();
  const quorvane::RunPaths paths{dir / "export.xml", dir / "in.dat", dir / "new.dat",
                                 dir / "in.dis", dir / "new.dis"};
  quorvane::fuzz::WriteBytes(paths.xml_export, parts[0]);
  quorvane::fuzz::WriteBytes(paths.existing_dat, parts[1]);
  quorvane::fuzz::WriteBytes(paths.existing_dis, parts[2]);
  fs::remove(paths.new_dat);
  fs::remove(paths.new_dis);

  // The export as the reader sees it: the values a run writes, or nothing
  // when it cannot be used.
  std::optional<quorvane::ControlPointTable> table;
  try {
    table = quorvane::LoadControlPoints(quorvane::RealFileSystem(), {paths.xml_export, "XML export"},
                                        kAttributes);
    if (table->size() == 0) table.reset();
  } catch (const quorvane::GenerationError&) {
  }

  bool succeeded = false;
  try {
    quorvane::RunGeneration(paths);
    succeeded = true;
  } catch (const quorvane::GenerationError& error) {
    if (error.description().empty()) Fail("an error without a description");
    if ((error.number() == quorvane::kErrorUnusableExport) != !table) {
      Fail("error " + std::to_string(error.number()) + " for an export the reader judged " +
           (table ? "usable" : "unusable"));
    }
    // Neither new file is put in place, and nothing is left beside them.
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
      names.insert(entry.path().filename().string());
    }
    if (names != std::set<std::string>{"export.xml", "in.dat", "in.dis"}) {
      Fail("a run that stopped left a new file: " + std::string(error.what()));
    }
  }

  const char* const kChanged = "\x01<changed>";
  if (quorvane::fuzz::ReadBytes(paths.xml_export, kChanged) != parts[0] ||
      quorvane::fuzz::ReadBytes(paths.existing_dat, kChanged) != parts[1] ||
      quorvane::fuzz::ReadBytes(paths.existing_dis, kChanged) != parts[2]) {
    Fail("an input file was changed");
  }
  if (!succeeded) return 0;

  std::vector<std::string> ids;
  for (std::size_t point = 0; point < table->size(); ++point) {
    // A line break in a value would split its record: such a run must stop.
    for (std::size_t k = 0; k < kAttributes.size(); ++k) {
      if (table->Value(point, k).find_first_of("\r\n") != std::string_view::npos) {
        Fail("a value with a line break was written");
      }
    }
    ids.push_back(quorvane::NormalizeField(table->Value(point, 0), quorvane::kIdentifierPattern,
                                           quorvane::kIdentifierWidth));
  }
  CheckNewFile(parts[1], quorvane::fuzz::ReadBytes(paths.new_dat), "CP", ids);
  CheckNewFile(parts[2], quorvane::fuzz::ReadBytes(paths.new_dis), "WP", ids);
  return 0;
}
