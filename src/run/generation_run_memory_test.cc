// Memory running out at any one allocation of a run: the run stops with
// error 7 and nothing replaced, never with another error (a false duplicate
// identifier, say), and never goes on to a wrong result. This program
// replaces the global allocation functions, so it is a test program of its
// own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "run/generation_run.h"
#include "testing/generation_fixture.h"

namespace {

// While armed, the allocation that brings the countdown to 0 throws.
std::atomic<bool> g_armed{false};
std::atomic<std::int64_t> g_countdown{0};
std::atomic<bool> g_failed{false};

}  // namespace

void* operator new(std::size_t size) {
  if (g_armed.load(std::memory_order_relaxed) && g_countdown.fetch_sub(1) == 1) {
    g_failed = true;
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
// GCC takes the memory freed here for operator new's, which it is: malloc's.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace quorvane {
namespace {

// Makes the `nth` allocation from now on fail, until it goes out of scope.
class FailingAllocation {
 public:
  explicit FailingAllocation(std::int64_t nth) {
    g_failed = false;
    g_countdown = nth;
    g_armed = true;
  }
  ~FailingAllocation() { g_armed = false; }
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;
};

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
    if (!g_failed) {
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
