#ifndef QUORVANE_RUN_RECORD_PIECES_H_
#define QUORVANE_RUN_RECORD_PIECES_H_

#include <cstddef>
#include <functional>
#include <string>

#include "io/file_system.h"
#include "run/hand_over_queue.h"

namespace quorvane {

// Pieces of a block of new records, handed in order from the thread that
// makes them to the one that writes; a few at a time bound the memory held.
// Written pieces go back to the maker as spares, to be filled again: a new
// buffer of a megabyte or more for every piece would cost its page faults
// anew each time.
class PieceQueue : public HandOverQueue<std::string> {
 public:
  static constexpr std::size_t kPiecesInFlight = 4;
  PieceQueue() : HandOverQueue<std::string>(kPiecesInFlight) {}

  HandOverQueue<std::string>& spares() noexcept { return spares_; }

 private:
  HandOverQueue<std::string> spares_;  // at most the pieces in flight, plus two
};

// Appends the records of control points first to last - 1 (from 0) to `out`.
using MakeRecords = std::function<void(std::size_t first, std::size_t last, std::string& out)>;

// Makes every piece (of kPiecePoints control points each) of the records of
// `points` control points, in order, and hands them over until the writer
// abandons the queue; then closes it. An error goes over too, so that the
// writer stops with it rather than write less, and is rethrown.
void MakePieces(PieceQueue& pieces, std::size_t points, const MakeRecords& make);

// Writes the pieces handed over, in order, until the maker closes the queue.
// Throws the maker's error.
void WritePieces(LineWriter& writer, PieceQueue& pieces);

}  // namespace quorvane

#endif  // QUORVANE_RUN_RECORD_PIECES_H_
