/*
 * Moves record text from a making thread to a writing one in pieces, while the emptied strings
 * travel back through the spares queue for reuse.
 */
#include "run/record_pieces.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "generate/record_file.h"

namespace quorvane {

void MakePieces(PieceQueue& pieces, std::size_t points, const MakeRecords& make) {
  try {
    for (std::size_t first = 0; first < points; first += kPiecePoints) {
      std::string piece = pieces.spares().TryPop().value_or(std::string());
      piece.clear();
      make(first, std::min(points, first + kPiecePoints), piece);
      // False means that the writer has abandoned the queue, so making further pieces would be
      // wasted work.
      if (!pieces.Push(std::move(piece))) break;
    }
    pieces.Close();
  } catch (...) {
    pieces.Close(std::current_exception());
    throw;
  }
}

void WritePieces(LineWriter& writer, PieceQueue& pieces) {
  while (std::optional<std::string> piece = pieces.Pop()) {
    writer.WriteLines(*piece);
    // The spares queue has no capacity limit, so this never blocks the writer.
    pieces.spares().Push(std::move(*piece));
  }
}

}  // namespace quorvane
