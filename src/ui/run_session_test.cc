/*
 * Drives RunSession as a window would: Start, then Poll until it returns true, then a look at the
 * outcome, whether to close and the exit status. One test runs the real generation on scratch
 * files; the others put in a runner that returns, throws or waits as the case needs, or call
 * ViewOf on made-up counts without a thread. Runners work on the session's thread, so the flags
 * they share with a test are atomic and are declared before the session, whose destructor joins
 * that thread.
 */
#include "ui/run_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "errors/generation_error.h"
#include "io/native_path.h"
#include "testing/scratch_directory.h"

namespace quorvane {
namespace {

using std::chrono::milliseconds;

// Polls `session` as a window's timer would until its run has ended.
void WaitForEnd(RunSession& session) {
  // A run that hangs fails after 20 seconds. ASSERT_LT leaves this helper only, so the calling
  // test goes on from there.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!session.Poll()) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the run never ended";
    std::this_thread::sleep_for(milliseconds(2));
  }
}

// Used on the test's thread and inside runners. It has no deadline, so the condition must be one
// that another thread will make true.
void WaitUntil(const std::function<bool()>& condition) {
  while (!condition()) std::this_thread::sleep_for(milliseconds(2));
}

std::string ControlPoint(const std::string& id, const std::string& next_down) {
  return "<ControlPoint ControlPointID=\"" + id + "\" NextDownCP=\"" + next_down +
         "\" DrainageArea=\"1\" CurveNumber=\"2\" MeanPrecip=\"3\" Multiplier=\"1\"/>";
}

// The export holds 101 and 102 while the existing files know only 101, so finding 102 in the new
// files shows that the run did its work.
TEST(RunSessionTest, ARealRunEndsOnceWithItsReportOrItsErrorAndClosesTheWindow) {
  ScratchDirectory dir;
  const RunPaths paths = {
      dir.Write("export.xml", "<Export>" + ControlPoint("101", "-1") + ControlPoint("102", "101") + "</Export>"),
      dir.Write("kirn.dat", "T1 model\r\nCP   101\r\nED\r\n"), dir.path() / "new.dat",
      dir.Write("kirn.dis", "WP   101\r\n"), dir.path() / "new.dis"};
  RunSession session;
  // Atomic because the callback runs on the worker thread.
  std::atomic<int> ended{0};

  session.Start(paths, [&] { ++ended; });
  EXPECT_TRUE(session.IsRunning());
  WaitForEnd(session);

  EXPECT_FALSE(session.IsRunning());
  EXPECT_FALSE(session.Poll());  // the end is told once
  // The worker calls the callback before it finishes, and Poll joins it before returning true, so
  // the count is final here.
  EXPECT_EQ(ended, 1);
  ASSERT_TRUE(session.outcome().has_value());
  EXPECT_FALSE(session.outcome()->is_error);
  EXPECT_EQ(session.outcome()->caption, "QuorvaneFinal2");
  EXPECT_TRUE(session.ShouldClose());
  EXPECT_NE(dir.Read(dir.path() / "new.dat").find("CP   102"), std::string::npos);
  EXPECT_NE(dir.Read(dir.path() / "new.dis").find("WP   102"), std::string::npos);

  // The next run's error, here a new path naming an input, as the core made it.
  RunPaths clash = paths;
  clash.new_dis = paths.existing_dis;
  // The same session is used again: Start clears the first report, so what is checked below comes
  // from this run.
  session.Start(clash);
  WaitForEnd(session);
  ASSERT_TRUE(session.outcome().has_value());
  EXPECT_TRUE(session.outcome()->is_error);
  // rfind from position 0 can match only at the very start, which makes this a prefix check and
  // leaves the path out of it.
  EXPECT_EQ(session.outcome()->text.rfind("Error 1021: The new .DIS file '", 0), 0u) << session.outcome()->text;
  EXPECT_TRUE(session.ShouldClose());
}

// Takes each way a runner can end through the worker's handlers: a returned report is converted
// from Windows-1252, a GenerationError keeps its number, bad_alloc becomes error 7, and another
// exception gives "Error: " without a number.
TEST(RunSessionTest, TheOutcomeIsTheReportTheErrorOrAFaultInUtf8) {
  struct Case {
    const char* label;
    GenerationRunner run;
    bool is_error;
    std::string text;
  };
  // Paths keep their own characters; only the files' contents follow the
  // code page.
  const std::string folder = "/r/\xE6\xA8\xA1\xE5\x9E\x8B \xCE\x94\xCE\x95";
  const Case cases[] = {
      {"Windows-1252 report", [](const RunPaths&, RunMonitor&) { return std::string("Caf\xE9\r\n\x80"); },
       false, "Caf\xC3\xA9\r\n\xE2\x82\xAC"},
      {"error", [](const RunPaths&, RunMonitor&) -> std::string { throw GenerationError(75, "no disk"); },
       true, "Error 75: no disk"},
      {"error with what the run did",
       [](const RunPaths&, RunMonitor&) -> std::string {
         // The note is what ErrorMessage sets apart as a second paragraph, after a blank line.
         throw GenerationError(75, "no disk")
             .WithNote(ErrorDescription("The new .DAT file '").Path("/r/new.dat").Text("' was written."));
       },
       true, "Error 75: no disk\r\n\r\nThe new .DAT file '/r/new.dat' was written."},
      {"non-Latin paths",
       [folder](const RunPaths&, RunMonitor&) -> std::string {
         const auto path = [&folder](const char* name) { return PathFromUtf8(folder + name); };
         throw GenerationError(75, ErrorDescription("Cannot write '").Path(path("/new.dis")).Text("'"))
             .WithNote(ErrorDescription("The new .DAT file '").Path(path("/new.dat")).Text("' was written."));
       },
       true,
       "Error 75: Cannot write '" + folder + "/new.dis'\r\n\r\nThe new .DAT file '" + folder +
           "/new.dat' was written."},
      {"memory", [](const RunPaths&, RunMonitor&) -> std::string { throw std::bad_alloc(); }, true,
       "Error 7: Out of memory"},
      {"fault of the program",
       [](const RunPaths&, RunMonitor&) -> std::string { throw std::runtime_error("out of luck"); }, true,
       "Error: out of luck"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.label);
    RunSession session(test.run);
    // Empty paths will do, since these runners never look at them.
    session.Start({});
    WaitForEnd(session);
    ASSERT_TRUE(session.outcome().has_value());
    EXPECT_EQ(session.outcome()->is_error, test.is_error);
    EXPECT_EQ(session.outcome()->text, test.text);
    EXPECT_EQ(session.outcome()->caption, "QuorvaneFinal2");
    EXPECT_EQ(session.ExitStatus(), test.is_error ? 1 : 0);
  }
}

// A run that waits until it is cancelled and then fails as `error` says.
GenerationRunner RunUntilCancelled(GenerationError error) {
  // The error is captured by copy, because the runner is called long after this function has
  // returned. Waiting first makes sure the throw comes after the cancel.
  return [error](const RunPaths&, RunMonitor& monitor) -> std::string {
    WaitUntil([&] { return monitor.Cancelled(); });
    throw error;
  };
}

TEST(RunSessionTest, ACancelledRunShowsNothingAndKeepsTheWindowUnlessItWasClosed) {
  // Whatever error stops a cancelled run, no run took place.
  for (const GenerationError& stop : {CancelledError(), GenerationError(75, "no disk")}) {
    // Both errors are tried with the window open and closed, four runs in all.
    for (const bool closed : {false, true}) {
      SCOPED_TRACE(std::string(stop.what()) + (closed ? ", window closed" : ", Cancel pressed"));
      RunSession session(RunUntilCancelled(stop));
      session.Start({});
      // The runner is still waiting for a cancel, so the run cannot end between these checks.
      EXPECT_TRUE(session.progress().can_cancel);
      EXPECT_NE(session.progress().stage, "Cancelling...");

      if (closed) {
        // CloseWhenEnded cancels the run itself, so no separate Cancel is needed on this path.
        session.CloseWhenEnded();
      } else {
        EXPECT_TRUE(session.Cancel());
      }
      EXPECT_EQ(session.progress().stage, "Cancelling...");
      EXPECT_FALSE(session.progress().can_cancel);
      WaitForEnd(session);

      EXPECT_FALSE(session.outcome().has_value());
      // Without an outcome, ShouldClose rests on the flag set by CloseWhenEnded alone.
      EXPECT_EQ(session.ShouldClose(), closed);
      EXPECT_FALSE(session.Cancel());  // no run to cancel
    }
  }
}

TEST(RunSessionTest, ACancelIsRefusedOnceReplacingHasBegunAndTheRunGoesOnToItsReport) {
  std::atomic<bool> replacing{false};
  std::atomic<bool> release{false};
  RunSession session([&](const RunPaths&, RunMonitor& monitor) {
    monitor.BeginReplacing();
    // Set after BeginReplacing, so that once the test sees it, its Cancel is sure to come too
    // late.
    replacing = true;
    WaitUntil([&] { return release.load(); });
    return std::string("report");
  });
  session.Start({});
  WaitUntil([&] { return replacing.load(); });

  EXPECT_FALSE(session.Cancel());
  // The cancel inside is refused again, but the wish to close is still kept.
  session.CloseWhenEnded();
  EXPECT_FALSE(session.progress().can_cancel);
  EXPECT_NE(session.progress().stage, "Cancelling...");
  // Must come before WaitForEnd, as the runner returns its report only after this.
  release = true;
  WaitForEnd(session);

  ASSERT_TRUE(session.outcome().has_value());
  EXPECT_EQ(session.outcome()->text, "report");
  EXPECT_TRUE(session.ShouldClose());
}

TEST(RunSessionTest, AThreadThatCannotStartEndsTheRunAtOnceSayingWhy) {
  std::atomic<bool> ran{false};
  RunSession session(
      [&](const RunPaths&, RunMonitor&) {
        ran = true;
        return std::string("report");
      },
      [](std::function<void()>) -> std::thread {
        // Start catches this, stores the error as the outcome and marks the run as ended.
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      });
  // A plain int is enough: with no worker, the callback runs on this thread, inside Start.
  int ended = 0;

  session.Start({}, [&] { ++ended; });

  EXPECT_EQ(ended, 1);
  // The first Poll already succeeds, and there is no thread for it to join.
  EXPECT_TRUE(session.Poll());
  EXPECT_FALSE(ran);
  ASSERT_TRUE(session.outcome().has_value());
  EXPECT_TRUE(session.outcome()->is_error);
  EXPECT_EQ(session.outcome()->text,
            "Error 75: Cannot start a thread of the run: " +
                std::make_error_code(std::errc::resource_unavailable_try_again).message() +
                " (a limit on processes and threads, or on memory for their stacks, was reached)");
  EXPECT_TRUE(session.ShouldClose());
}

TEST(RunSessionTest, OneRunAtATimeAndASessionThatEndsStopsItsRun) {
  std::atomic<int> runs{0};
  std::atomic<bool> cancelled{false};
  {
    RunSession session([&](const RunPaths&, RunMonitor& monitor) -> std::string {
      ++runs;
      WaitUntil([&] { return monitor.Cancelled(); });
      cancelled = true;
      throw CancelledError();
    });
    session.Start({});
    // Ignored because the first run is still going; otherwise `runs` would reach 2.
    session.Start({});  // a second press of Generate meanwhile
    EXPECT_FALSE(session.Poll());
  }
  // Leaving the block destroyed the session, which cancelled the run and joined its thread, so
  // both values are final.
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(cancelled);
}

TEST(RunSessionTest, TheBarAndTheStageLineShowOneFigureThatFollowsTheBytesReadThenWritten) {
  // A run as the monitor sees it: an export of 6,000 bytes and existing
  // files of 2,000 read side by side, then new files a little larger than
  // the existing ones written.
  RunMonitor::Progress progress;
  // The whole is 8,000 bytes to read plus 2,000 expected to be written, so 10,000, and 100 bytes
  // are one percent.
  progress.export_size = 6000;
  progress.existing_size = 2000;
  std::vector<RunView> views;
  const auto look = [&] {
    views.push_back(RunSession::ViewOf(progress, milliseconds(900), false));
  };
  look();
  for (int step = 0; step < 20; ++step) {
    progress.export_read += 300;
    // Reaches its 2,000 on the 14th step, while the export goes on to the 20th.
    progress.existing_read = std::min<std::uint64_t>(progress.existing_read + 150, 2000);
    look();
  }
  progress.writing = true;
  look();
  for (int step = 0; step < 24; ++step) {
    // Ends at 2,400, past the 2,000 expected. From 2,000 on the share works out at 100%, which
    // ViewOf holds at 99.
    progress.existing_copied += 100;
    look();
  }

  EXPECT_EQ(views.front().percent, 0);
  EXPECT_EQ(views[20].stage, "Reading the files: 80%");  // reading is 8,000 of 10,000 bytes
  EXPECT_EQ(views.back().stage, "Writing the new files: 99%");
  for (std::size_t i = 0; i < views.size(); ++i) {
    SCOPED_TRACE(views[i].stage);
    // The stage line says the bar's figure.
    const std::string figure = std::to_string(views[i].percent) + "%";
    EXPECT_EQ(views[i].stage.substr(views[i].stage.size() - figure.size()), figure);
    if (i == 0) continue;
    // Never back, and no step of 100 or 300 bytes moves it more than its share.
    EXPECT_GE(views[i].percent, views[i - 1].percent);
    // A reading step is at most 300 + 150 bytes, or 4.5%, which moves the rounded-down figure by 5
    // at most.
    EXPECT_LE(views[i].percent, views[i - 1].percent + 5);
  }

  // 200 ms is under the 500 ms delay before progress is shown.
  EXPECT_FALSE(RunSession::ViewOf(progress, milliseconds(200), false).show_progress);
  EXPECT_TRUE(RunSession::ViewOf(progress, milliseconds(900), false).can_cancel);
  progress.can_cancel = false;
  EXPECT_FALSE(RunSession::ViewOf(progress, milliseconds(900), false).can_cancel);

  // Sizes unknown, or files that grew or shrank: never past the end, never a
  // division by zero, and no fall when writing begins.
  RunMonitor::Progress odd;
  odd.export_read = 10;
  odd.existing_read = 10;
  // With both sizes 0 the counts are capped to 0 and the whole is 0, which Percent answers with 0.
  EXPECT_EQ(RunSession::ViewOf(odd, milliseconds(900), false).percent, 0);
  odd.export_size = 5;
  odd.existing_size = 100;
  // Read is 5 (capped) + 10 = 15, of 105 to read and 100 to write: 15 / 205 is 7%.
  EXPECT_EQ(RunSession::ViewOf(odd, milliseconds(900), false).stage, "Reading the files: 7%");
  odd.writing = true;
  // Writing counts the inputs as fully read: 105 / 205 is 51%, with nothing written yet.
  EXPECT_EQ(RunSession::ViewOf(odd, milliseconds(900), false).stage, "Writing the new files: 51%");
}

TEST(RunSessionTest, EscapeCancelsARunAndDoesNothingElse) {
  RunSession session(RunUntilCancelled(CancelledError()));
  // Cancel tests for a run first, as there is no monitor before the first Start.
  EXPECT_FALSE(session.CancelByKey());  // no run: nothing to do

  session.Start({});
  EXPECT_TRUE(session.CancelByKey());
  EXPECT_EQ(session.progress().stage, "Cancelling...");
  WaitForEnd(session);
  EXPECT_FALSE(session.outcome().has_value());
  EXPECT_FALSE(session.ShouldClose());
  EXPECT_EQ(session.ExitStatus(), 0);
}

}  // namespace
}  // namespace quorvane
