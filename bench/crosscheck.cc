// Checks that the run and the generators called on their own give the same
// bytes: the run loads the export once into compact storage and matches
// identifiers on a second thread, while each generator on its own loads the
// whole export with every attribute and reconciles by look-up. Any difference
// in the new files or the reports is a fault in one of the two.
//
// Usage: quorvane-crosscheck EXPORT EXISTING_DAT EXISTING_DIS WORK_DIRECTORY
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "generate/dat_generator.h"
#include "generate/dis_generator.h"
#include "errors/generation_error.h"
#include "run/generation_run.h"

namespace {

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Same(const char* what, const std::string& run, const std::string& alone) {
  if (run == alone) return true;
  std::size_t at = 0;
  while (at < run.size() && at < alone.size() && run[at] == alone[at]) ++at;
  std::fprintf(stderr, "quorvane-crosscheck: %s differs at byte %zu (%zu and %zu bytes)\n", what,
               at, run.size(), alone.size());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: quorvane-crosscheck EXPORT EXISTING_DAT EXISTING_DIS WORK_DIRECTORY\n");
    return 2;
  }
  const std::filesystem::path xml = argv[1];
  const std::filesystem::path dat = argv[2];
  const std::filesystem::path dis = argv[3];
  const std::filesystem::path work = argv[4];
  try {
    std::filesystem::create_directories(work);
    const std::string run_report = quorvane::RunGeneration(
        {xml, dat, work / "run.dat", dis, work / "run.dis"});
    const std::string alone_report = quorvane::GenerateDATFile(xml, dat, work / "alone.dat") +
                                     "\r\n" +
                                     quorvane::GenerateDISFile(xml, dis, work / "alone.dis");
    bool same = Same("the report", run_report, alone_report);
    same = Same("the new .DAT file", ReadBytes(work / "run.dat"), ReadBytes(work / "alone.dat")) &&
           same;
    same = Same("the new .DIS file", ReadBytes(work / "run.dis"), ReadBytes(work / "alone.dis")) &&
           same;
    if (!same) return 1;
    std::printf("identical: reports and new files of the run and of the generators alone\n");
    return 0;
  } catch (const quorvane::GenerationError& error) {
    std::fprintf(stderr, "quorvane-crosscheck: error %d: %s\n", error.number(),
                 error.description().c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quorvane-crosscheck: %s\n", error.what());
  }
  return 1;
}
