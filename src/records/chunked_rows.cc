#include "records/chunked_rows.h"

#include <limits>
#include <stdexcept>

namespace quorvane {

ChunkedRows::Chunk* ChunkedRows::BeginRow() {
  ++rows_;
  if (!chunks_.empty() && chunks_.back()->size() < kChunkRows) return nullptr;
  Chunk* full = chunks_.empty() ? nullptr : chunks_.back().get();
  chunks_.push_back(std::unique_ptr<Chunk>(new Chunk(values_per_row_)));
  chunks_.back()->ends_.reserve(kChunkRows * values_per_row_);
  // Rows are alike, so the last chunk's size, with a little room, saves the
  // doubling growth that would leave up to half of each chunk unused.
  if (full != nullptr) chunks_.back()->text_.reserve(full->text_.size() + full->text_.size() / 8);
  return full;
}

void ChunkedRows::EndValue() {
  Chunk& chunk = *chunks_.back();
  if (chunk.text_.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("too much text in one chunk of rows");
  }
  chunk.ends_.push_back(static_cast<std::uint32_t>(chunk.text_.size()));
}

}  // namespace quorvane
