#include "run/record_pieces.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>

#include "generate/record_file.h"

namespace quorvane {
namespace {

class StringWriter final : public LineWriter {
 public:
  void WriteLine(std::string_view line) override { (text += line) += "\r\n"; }
  void WriteLines(std::string_view lines) override { text += lines; }
  void Commit() override {}
  std::string text;
};

// Each point's record is its number and which thread made it is not seen.
void MakeNumbers(std::size_t first, std::size_t last, std::string& out) {
  for (std::size_t point = first; point < last; ++point) out += std::to_string(point) + "\r\n";
}

std::string Expected(std::size_t points) {
  std::string text;
  MakeNumbers(0, points, text);
  return text;
}

TEST(RecordPiecesTest, BothThreadsPiecesAreWrittenInOrder) {
  for (const std::size_t points : {std::size_t{1}, kPiecePoints, 5 * kPiecePoints + 7}) {
    PieceQueue pieces;
    auto maker = std::async(std::launch::async, [&] { MakeEvenPieces(pieces, points, MakeNumbers); });
    StringWriter writer;
    WritePiecesInTurn(writer, pieces, points, MakeNumbers);
    maker.get();
    EXPECT_TRUE(writer.text == Expected(points)) << points << " points";
  }
}

TEST(RecordPiecesTest, TheMakersErrorStopsTheWriter) {
  const std::size_t points = 6 * kPiecePoints;
  PieceQueue pieces;
  auto failing = [](std::size_t first, std::size_t last, std::string& out) {
    if (first >= 4 * kPiecePoints) throw std::runtime_error("out of memory");
    MakeNumbers(first, last, out);
  };
  auto maker = std::async(std::launch::async, [&] { MakeEvenPieces(pieces, points, failing); });
  StringWriter writer;
  EXPECT_THROW(WritePiecesInTurn(writer, pieces, points, MakeNumbers), std::runtime_error);
  EXPECT_THROW(maker.get(), std::runtime_error);
  EXPECT_TRUE(writer.text == Expected(4 * kPiecePoints));  // pieces 0 to 3, then the error
}

TEST(RecordPiecesTest, AbandoningReleasesAMakerWaitingForRoom) {
  PieceQueue pieces;
  auto maker = std::async(std::launch::async,
                          [&] { MakeEvenPieces(pieces, 40 * kPiecePoints, MakeNumbers); });
  pieces.Abandon();  // a file without records never takes a piece
  maker.get();       // returns instead of waiting for room forever
}

}  // namespace
}  // namespace quorvane
