/*
 * Checks the hand-over of pieces between a maker thread and a writer: order and completeness, an
 * error raised while making, and a writer that gives up. Each maker runs in a ScopedThread whose
 * second function abandons the queue, which frees a maker blocked in Push. The last test uses a
 * plain queue, where closing it ends the consumer.
 */
#include "run/record_pieces.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "generate/record_file.h"
#include "run/hand_over_queue.h"
#include "run/scoped_thread.h"

namespace quorvane {
namespace {

class StringWriter final : public LineWriter {
 public:
  void WriteLine(std::string_view line) override { (text += line) += "\r\n"; }
  void WriteLines(std::string_view lines) override { text += lines; }
  void Commit() override {}
  std::string text;
};

// Each point's record is its number.
void MakeNumbers(std::size_t first, std::size_t last, std::string& out) {
  for (std::size_t point = first; point < last; ++point) out += std::to_string(point) + "\r\n";
}

std::string Expected(std::size_t points) {
  std::string text;
  MakeNumbers(0, points, text);
  return text;
}

TEST(RecordPiecesTest, EveryPieceIsWrittenInOrder) {
  // Covers no piece at all, a partial piece, exactly one full piece, and six pieces of which the
  // last has 7 points. Six exceeds the four in flight, so the maker may have to wait.
  for (const std::size_t points :
       {std::size_t{0}, std::size_t{1}, kPiecePoints, 5 * kPiecePoints + 7}) {
    PieceQueue pieces;
    ScopedThread maker([&] { MakePieces(pieces, points, MakeNumbers); }, [&] { pieces.Abandon(); });
    StringWriter writer;
    WritePieces(writer, pieces);
    maker.Join();
    EXPECT_TRUE(writer.text == Expected(points)) << points << " points";
  }
}

TEST(RecordPiecesTest, TheMakersErrorStopsTheWriterAfterThePiecesBeforeIt) {
  const std::size_t points = 6 * kPiecePoints;
  PieceQueue pieces;
  auto failing = [](std::size_t first, std::size_t last, std::string& out) {
    // The fifth piece starts at 4 * kPiecePoints, so four pieces are handed over before the error.
    if (first >= 4 * kPiecePoints) throw std::runtime_error("out of memory");
    MakeNumbers(first, last, out);
  };
  ScopedThread maker([&] { MakePieces(pieces, points, failing); }, [&] { pieces.Abandon(); });
  StringWriter writer;
  // Pop throws the error only once the queue is empty, so the four earlier pieces are written
  // first.
  EXPECT_THROW(WritePieces(writer, pieces), std::runtime_error);
  // MakePieces rethrows after closing the queue, so the same error also ends the thread and comes
  // out of Join.
  EXPECT_THROW(maker.Join(), std::runtime_error);
  EXPECT_TRUE(writer.text == Expected(4 * kPiecePoints));  // pieces 0 to 3, then the error
}

TEST(RecordPiecesTest, AWriterThatStopsReleasesAMakerWaitingForRoom) {
  PieceQueue pieces;
  std::atomic<bool> made_all = false;
  {
    ScopedThread maker(
        [&] {
          // With nobody taking pieces, the fifth Push waits until Abandon makes it return false.
          MakePieces(pieces, 40 * kPiecePoints, MakeNumbers);
          made_all = true;
        },
        [&] { pieces.Abandon(); });
    // A writer that fails takes no piece; leaving the scope must not hang.
  }
  EXPECT_TRUE(made_all);  // the maker returned instead of waiting for room forever
}

TEST(ScopedThreadTest, LeavingTheScopeByAnExceptionJoinsTheThread) {
  HandOverQueue<int> queue;
  std::atomic<int> taken = 0;
  EXPECT_THROW(
      {
        ScopedThread consumer(
            [&] {
              while (queue.Pop()) ++taken;
            },
            [&] { queue.Close(); });
        queue.Push(1);
        queue.Push(2);
        throw std::runtime_error("the load failed");
      },
      std::runtime_error);
  // Pop still hands out waiting items after Close, so both are counted even if the queue closes
  // before the consumer starts.
  EXPECT_EQ(taken, 2);  // the consumer ran to its end before the scope's state went
}

}  // namespace
}  // namespace quorvane
