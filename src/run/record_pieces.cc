#include "run/record_pieces.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

#include "generate/record_file.h"

namespace quorvane {

void MakeEvenPieces(PieceQueue& pieces, std::size_t points, const MakeRecords& make) {
  try {
    for (std::size_t first = 0; first < points; first += 2 * kPiecePoints) {
      std::string piece;
      make(first, std::min(points, first + kPiecePoints), piece);
      if (!pieces.Push(std::move(piece))) break;
    }
    pieces.Close();
  } catch (...) {
    pieces.Close(std::current_exception());
    throw;
  }
}

void WritePiecesInTurn(LineWriter& writer, PieceQueue& even_pieces, std::size_t points,
                       const MakeRecords& make) {
  std::string odd_piece;
  for (std::size_t first = 0, piece = 0; first < points; first += kPiecePoints, ++piece) {
    if (piece % 2 == 0) {
      const std::optional<std::string> handed = even_pieces.Pop();
      // The maker closes only after its last piece, or with its error.
      if (!handed) throw std::logic_error("a piece of new records is missing");
      writer.WriteLines(*handed);
    } else {
      odd_piece.clear();
      make(first, std::min(points, first + kPiecePoints), odd_piece);
      writer.WriteLines(odd_piece);
    }
  }
}

}  // namespace quorvane
