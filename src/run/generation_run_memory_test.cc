// Memory running out at any one allocation of a run: the run stops with
// error 7 and nothing replaced, never with another error (a false duplicate
// identifier, say), and never goes on to a wrong result. This program
// replaces the global allocation functions, so it is a test program of its
// own.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "run/generation_run.h"
#include "testing/failing_allocation.h"
#include "testing/generation_fixture.h"

namespace quorvane {
namespace {

TEST(GenerationRunMemoryTest, EveryAllocationThatFailsIsError7AndReplacesNothing) {
  // Enough identifiers in each file that the identifier tables grow several
  // times, none of them a duplicate, most of them in all three files.
  std::vector<std::string> points;
  std::string dat = "T1 title\r\n";
  std::string dis = "T1 title\r\n";
  for (int k = 1; k <= 300; ++k) {
    const std::string id = std::to_string(k);
    points.push_back("ControlPointID=\"" + id + "\" NextDownCP=\"" + std::to_string(k + 1) +
                     "\" DrainageArea=\"" + id + ".5\"");
    const std::string record_id = std::to_string(k + 3);
    const std::string field = std::string(6 - record_id.size(), ' ') + record_id;
    dat += "CP" + field + "     OUT     1.5\r\n";
    dis += "WP" + field + "\r\n";
  }
  ScratchDirectory dir;
  const RunPaths paths = {dir.Write("export.xml", ExportXml(points)), dir.Write("in.dat", dat),
                          dir.path() / "new.dat", dir.Write("in.dis", dis),
                          dir.path() / "new.dis"};
  const std::string report = RunGeneration(paths);
  const std::string new_dat = ScratchDirectory::Read(paths.new_dat);
  const std::string new_dis = ScratchDirectory::Read(paths.new_dis);
  dir.Write("new.dat", "previous .DAT\r\n");
  dir.Write("new.dis", "previous .DIS\r\n");
  const std::map<std::string, std::string> before = FolderContents(dir.path());

  std::int64_t failures = 0;
  for (std::int64_t nth = 1;; ++nth) {
    ASSERT_LT(nth, 1'000'000) << "the run never ends without allocating";
    const std::string label = "allocation #" + std::to_string(nth);
    std::string result;
    bool stopped = false;
    try {
      FailingAllocation failing(nth);
      result = RunGeneration(paths);
    } catch (const GenerationError& error) {
      stopped = true;
      EXPECT_EQ(std::string(error.what()), "Error 7: Out of memory") << label;
      EXPECT_EQ(FolderContents(dir.path()), before) << label;
    }
    if (!FailingAllocation::Failed()) {
      // Past the run's last allocation: it went through untouched.
      EXPECT_FALSE(stopped) << label;
      break;
    }
    if (stopped) {
      ++failures;
      continue;
    }
    // A run that got over a failed allocation must still be right.
    EXPECT_EQ(result, report) << label;
    EXPECT_EQ(ScratchDirectory::Read(paths.new_dat), new_dat) << label;
    EXPECT_EQ(ScratchDirectory::Read(paths.new_dis), new_dis) << label;
    dir.Write("new.dat", "previous .DAT\r\n");
    dir.Write("new.dis", "previous .DIS\r\n");
  }
  EXPECT_EQ(ScratchDirectory::Read(paths.new_dat), new_dat);
  EXPECT_EQ(ScratchDirectory::Read(paths.new_dis), new_dis);
  // The identifiers alone take more than this many allocations.
  EXPECT_GT(failures, 20);
}

}  // namespace
}  // namespace quorvane
