// Measures how the run and its slowest parts grow with the input, to show
// that none grows faster than linearly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crafted_identifiers.h"

#include "io/file_system.h"
#include "records/identifier_table.h"
#include "records/number_format.h"
#include "run/generation_run.h"
#include "xml/control_point_reader.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

fs::path BenchDirectory() {
  const fs::path dir = fs::temp_directory_path() / "quorvane-bench";
  fs::create_directories(dir);
  return dir;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// An export of `n` control points and existing files that share half of them.
RunPaths MakeInputs(std::int64_t n) {
  const fs::path dir = BenchDirectory();
  std::string xml = "<?xml version=\"1.0\"?>\n<Export>\n";
  std::string dat = "T1 benchmark\r\n";
  std::string dis = "T1 benchmark\r\n";
  for (std::int64_t i = 0; i < n; ++i) {
    const std::string id = std::to_string(i + 1);
    xml += "<ControlPoint ControlPointID=\"" + id + "\" NextDownCP=\"" + std::to_string(i + 2) +
           "\" DrainageArea=\"12.34\" CurveNumber=\"75\" MeanPrecip=\"30.5\" Multiplier=\"1.125\"/>\n";
    const std::string file_id = std::to_string(i + 1 + n / 2);
    dat += "CP" + std::string(6 - std::min<std::size_t>(6, file_id.size()), ' ') + file_id +
           "       1    0.75   0.125       A       2       0     1.0    1.00      R1\r\n";
    dis += "WP" + std::string(6 - std::min<std::size_t>(6, file_id.size()), ' ') + file_id +
           "    12.0    74.0    31.0    1.00\r\n";
  }
  xml += "</Export>\n";
  RunPaths paths{dir / "export.xml", dir / "in.dat", dir / "new.dat", dir / "in.dis", dir / "new.dis"};
  WriteFile(paths.xml_export, xml);
  WriteFile(paths.existing_dat, dat);
  WriteFile(paths.existing_dis, dis);
  return paths;
}

void BM_Run(benchmark::State& state) {
  const RunPaths paths = MakeInputs(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(RunGeneration(paths));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Run)->RangeMultiplier(4)->Range(1 << 10, 1 << 18)->Unit(benchmark::kMillisecond)->Complexity();

// One comment token of the given size: the parser must not re-scan it per read.
void BM_LoadLongToken(benchmark::State& state) {
  const fs::path path = BenchDirectory() / "long-token.xml";
  WriteFile(path, "<Export><!--" + std::string(static_cast<std::size_t>(state.range(0)), 'x') +
                      "--><ControlPoint ControlPointID=\"1\"/></Export>");
  for (auto _ : state) {
    benchmark::DoNotOptimize(LoadControlPoints(RealFileSystem(), {path, "XML export"}, {"ControlPointID"}));
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadLongToken)->RangeMultiplier(4)->Range(1 << 20, 1 << 26)->Unit(benchmark::kMillisecond)->Complexity();

// The identifier table filled from the export and then from a file holding
// the same identifiers, with identifiers in sequence (second argument 0) and
// with identifiers crafted so that the unseeded hash of earlier versions gave
// them all the same top ten bits (1). The keyed hash keeps both alike.
void BM_IdentifierTable(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<IdentifierBytes> ids(n);
  const std::vector<std::string> texts = bench::CraftedIdentifiers(n, state.range(1) != 0 ? 10 : 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string id = NormalizeField(texts[i], kIdentifierPattern, kIdentifierWidth);
    std::copy_n(id.data(), ids[i].size(), ids[i].begin());
  }
  std::vector<std::uint32_t> found(n);
  for (auto _ : state) {
    IdentifierTable table(n);
    benchmark::DoNotOptimize(table.Register(IdentifierSide::kExport, ids, 0, {}));
    benchmark::DoNotOptimize(table.Register(IdentifierSide::kDatFile, ids, 0, found));
    benchmark::DoNotOptimize(found.data());
  }
}
BENCHMARK(BM_IdentifierTable)
    ->ArgsProduct({{40000, 400000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_FormatLongMantissa(benchmark::State& state) {
  const std::string text = "1." + std::string(static_cast<std::size_t>(state.range(0)), '4') + "5e-2";
  for (auto _ : state) benchmark::DoNotOptimize(FormatByPattern(text, kHundredthsPattern));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FormatLongMantissa)->RangeMultiplier(8)->Range(1 << 10, 1 << 22)->Complexity();

// Fields as the records hold them, each normalized as a record writes it:
// the cost per field of the common case.
void BM_NormalizeShortFields(benchmark::State& state) {
  struct Field {
    std::string_view text;
    std::string_view pattern;
  };
  const Field fields[] = {
      {"   101", kIdentifierPattern},  {"12.34", kTenthsPattern},
      {"75", kTenthsPattern},          {"30.5", kTenthsPattern},
      {"1.125", kHundredthsPattern},   {"    0.75", kUpToHundredthsPattern},
      {"  0.125", kUpToTenThousandthsPattern}, {"R1", kWholePattern},
      {"-2.5e1", kWholePattern},       {"1699999.95", kTenthsPattern},
  };
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (const Field& field : fields) AppendNormalizedField(out, field.text, field.pattern, kFieldWidth);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(fields)));
}
BENCHMARK(BM_NormalizeShortFields);

}  // namespace
}  // namespace quorvane
