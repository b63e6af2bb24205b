#ifndef QUORVANE_RECORDS_CHUNKED_ROWS_H_
#define QUORVANE_RECORDS_CHUNKED_ROWS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/prefetch.h"

namespace quorvane {

// Rows of a fixed number of texts, stored in chunks of kChunkRows rows that
// never move once made: growing never copies what is stored, so memory stays
// near the size of the texts, and a finished chunk can be read by another
// thread while later ones fill.
class ChunkedRows {
 public:
  static constexpr std::size_t kChunkRows = 1 << 14;

  class Chunk {
   public:
    std::size_t size() const noexcept { return ends_.size() / values_per_row_; }
    std::string_view Value(std::size_t row, std::size_t column) const noexcept {
      const std::size_t index = row * values_per_row_ + column;
      const std::uint32_t begin = index == 0 ? 0 : ends_[index - 1];
      return std::string_view(text_.data() + begin, ends_[index] - begin);
    }
    // Starts loading where Value(row, column) is found, and with `text_too`
    // the text itself (its place is then read, so ask without it first).
    void Prefetch(std::size_t row, std::size_t column, bool text_too) const noexcept {
      const std::size_t index = row * values_per_row_ + column;
      quorvane::Prefetch(&ends_[index]);
      if (text_too) quorvane::Prefetch(text_.data() + (index == 0 ? 0 : ends_[index - 1]));
    }
    // Frees the chunk's texts once no one will read them again.
    void Release() noexcept {
      std::string().swap(text_);
      std::vector<std::uint32_t>().swap(ends_);
    }

   private:
    friend class ChunkedRows;
    explicit Chunk(std::size_t values_per_row) : values_per_row_(values_per_row) {}
    std::size_t values_per_row_;
    std::string text_;
    std::vector<std::uint32_t> ends_;  // end of each value in `text_`
  };

  // Requires values_per_row >= 1.
  explicit ChunkedRows(std::size_t values_per_row) : values_per_row_(values_per_row) {}

  std::size_t size() const noexcept { return rows_; }
  std::string_view Value(std::size_t row, std::size_t column) const noexcept {
    return chunks_[row / kChunkRows]->Value(row % kChunkRows, column);
  }
  void Prefetch(std::size_t row, std::size_t column, bool text_too) const noexcept {
    chunks_[row / kChunkRows]->Prefetch(row % kChunkRows, column, text_too);
  }

  // Appending a row: BeginRow, then for each value its bytes appended to
  // ValueText() and EndValue(). BeginRow returns the chunk that the last row
  // completed when this row starts a new one, or null; the caller may hand
  // it to another thread, which alone may then read or release it. EndValue throws
  // std::length_error for a chunk past 4 GiB of text.
  Chunk* BeginRow();
  std::string& ValueText() noexcept { return chunks_.back()->text_; }
  void EndValue() {
    Chunk& chunk = *chunks_.back();
    if (chunk.text_.size() > kMaxChunkText) ThrowChunkTooLarge();
    chunk.ends_.push_back(static_cast<std::uint32_t>(chunk.text_.size()));
  }
  void AppendValue(std::string_view value) {
    ValueText() += value;
    EndValue();
  }

  std::size_t chunk_count() const noexcept { return chunks_.size(); }
  const Chunk& chunk(std::size_t index) const noexcept { return *chunks_[index]; }
  Chunk& chunk(std::size_t index) noexcept { return *chunks_[index]; }

 private:
  static constexpr std::size_t kMaxChunkText = 0xFFFFFFFFu;
  [[noreturn]] static void ThrowChunkTooLarge();

  std::size_t values_per_row_;
  std::size_t rows_ = 0;
  std::vector<std::unique_ptr<Chunk>> chunks_;
};

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_CHUNKED_ROWS_H_
