// Feeds arbitrary bytes to the export loader as an export file. It must
// never crash or hang, and its outcome must hang together: error 9 naming
// the export, or a table whose values do not depend on which other names
// were chosen, in which order, nor on how the file's bytes arrive.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "errors/generation_error.h"
#include "fuzz_files.h"
#include "io/file_system.h"
#include "xml/control_point_reader.h"

namespace {

using quorvane::fuzz::Fail;

// The input as the one file there is, read at most `piece` bytes at a time.
class MemoryFileSystem final : public quorvane::FileSystem {
 public:
  MemoryFileSystem(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}

  std::unique_ptr<quorvane::InputFile> OpenForReading(const quorvane::NamedFile&, int&) override {
    return std::make_unique<Input>(bytes_, piece_);
  }
  std::unique_ptr<quorvane::LineWriter> OpenForWriting(const quorvane::NamedFile& file) override {
    throw quorvane::FileError("open", file, "the fuzzer writes nothing");
  }

 private:
  class Input final : public quorvane::InputFile {
   public:
    Input(std::string_view bytes, std::size_t piece) : rest_(bytes), piece_(piece) {}
    int Read(char* buffer, std::size_t size, std::size_t& got) override {
      got = std::min({size, piece_, rest_.size()});
      if (got != 0) std::memcpy(buffer, rest_.data(), got);
      rest_.remove_prefix(got);
      return 0;
    }
    int Close() override { return 0; }

   private:
    std::string_view rest_;
    std::size_t piece_;
  };

  std::string_view bytes_;
  std::size_t piece_;
};

// Names that share first letters, in different letter cases.
const std::vector<std::string> kNames = {"a", "AB", "abc", "ID", "ControlPointID", "v"};

// The table's values by point and name, or the failure phrase as its one value.
std::vector<std::vector<std::string>> Load(std::string_view bytes, std::size_t piece,
                                           const std::vector<std::string>& names) {
  MemoryFileSystem file_system(bytes, piece);
  const std::string start = "The XML export 'export.xml' ";
  try {
    const quorvane::ControlPointTable table =
        quorvane::LoadControlPoints(file_system, {"export.xml", "XML export"}, names);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto whole = Load(bytes, size + 1, kNames);
  if (whole.size() == 1 && whole[0].size() == 1) {
    // A failure; in small pieces the same one.
    if (Load(bytes, 1 + size % 7, kNames) != whole) Fail("the failure depends on the reads");
    return 0;
  }
  if (Load(bytes, 1 + size % 7, kNames) != whole) Fail("the values depend on the reads");

  std::vector<std::string> reversed(kNames.rbegin(), kNames.rend());
  const auto backwards = Load(bytes, size + 1, reversed);
  const auto alone = Load(bytes, size + 1, {"Id"});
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
