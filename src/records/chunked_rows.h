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

// Rows of a fixed number of texts, stored in chunks of kChunkRows rows (or
// as many as the table is made with) that never move once made: growing
// never copies what is stored, so memory stays near the size of the texts,
// and a finished chunk can be read by another thread while later ones fill.
class ChunkedRows {
 public:
  static constexpr unsigned kChunkRowsLog2 = 14;
  static constexpr std::size_t kChunkRows = std::size_t{1} << kChunkRowsLog2;
  // Chunks of this many rows, for a large table read all over once made:
  // chunks of megabytes can be backed by huge pages (AdviseHugePages).
  static constexpr unsigned kLargeChunkRowsLog2 = 17;

  class Chunk {
   public:
    std::size_t size() const noexcept { return ends_.size() / values_per_row_; }
    std::string_view Value(std::size_t row, std::size_t column) const noexcept {
      const std::size_t index = row * values_per_row_ + column;
      const std::uint32_t begin = index == 0 ? 0 : ends_[index - 1];
      return std::string_view(text_.data() + begin, ends_[index] - begin);
    }
    // Starts loading where Value(row, column) is found, or with `text_too`
    // the text itself, its first and last byte (its place is then read, so
    // ask without it first).
    void Prefetch(std::size_t row, std::size_t column, bool text_too) const noexcept {
      const std::size_t index = row * values_per_row_ + column;
      if (!text_too) {
        quorvane::Prefetch(&ends_[index]);
        if (index != 0) quorvane::Prefetch(&ends_[index - 1]);
        return;
      }
      const std::uint32_t begin = index == 0 ? 0 : ends_[index - 1];
      quorvane::Prefetch(text_.data() + begin);
      if (ends_[index] > begin) quorvane::Prefetch(text_.data() + ends_[index] - 1);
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

  // Requires values_per_row >= 1. Chunks hold 2^chunk_rows_log2 rows; with
  // `row_bytes`, the usual size of a row's texts, each chunk has room for
  // them from the start.
  explicit ChunkedRows(std::size_t values_per_row, unsigned chunk_rows_log2 = kChunkRowsLog2,
                       std::size_t row_bytes = 0)
      : values_per_row_(values_per_row),
        chunk_shift_(chunk_rows_log2),
        row_bytes_(row_bytes) {}

  std::size_t size() const noexcept { return rows_; }
  std::string_view Value(std::size_t row, std::size_t column) const noexcept {
    return chunks_[row >> chunk_shift_]->Value(row & RowMask(), column);
  }
  void Prefetch(std::size_t row, std::size_t column, bool text_too) const noexcept {
    chunks_[row >> chunk_shift_]->Prefetch(row & RowMask(), column, text_too);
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

  std::size_t RowMask() const noexcept { return (std::size_t{1} << chunk_shift_) - 1; }

  std::size_t values_per_row_;
  unsigned chunk_shift_;
  std::size_t row_bytes_;
  std::size_t rows_ = 0;
  std::vector<std::unique_ptr<Chunk>> chunks_;
};

}  // namespace quorvane

#endif  // QUORVANE_RECORDS_CHUNKED_ROWS_H_
