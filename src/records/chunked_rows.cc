#include "records/chunked_rows.h"

#include <stdexcept>

#include "io/native_file.h"

namespace quorvane {

ChunkedRows::Chunk* ChunkedRows::BeginRow() {
  ++rows_;
  const std::size_t chunk_rows = RowMask() + 1;
  if (!chunks_.empty() && chunks_.back()->size() < chunk_rows) return nullptr;
  Chunk* full = chunks_.empty() ? nullptr : chunks_.back().get();
  chunks_.push_back(std::unique_ptr<Chunk>(new Chunk(values_per_row_)));
  Chunk& next = *chunks_.back();
  next.ends_.reserve(chunk_rows * values_per_row_);
  if (full != nullptr) {
    // Growth by doubling leaves up to half of a chunk unused; rows are
    // alike, so the full chunk's size is a good first size for the next,
    // and the full one gives back what it does not use.
    next.text_.reserve(full->text_.size());
    if (full->text_.capacity() - full->text_.size() > full->text_.size() / 64) {
      full->text_.shrink_to_fit();
    }
  } else {
    next.text_.reserve(chunk_rows * row_bytes_);
  }
  AdviseHugePages(next.text_.data(), next.text_.capacity());
  return full;
}

void ChunkedRows::ThrowChunkTooLarge() {
  throw std::length_error("too much text in one chunk of rows");
}

}  // namespace quorvane
