#ifndef QUORVANE_IO_LINE_READER_H_
#define QUORVANE_IO_LINE_READER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/file_system.h"

namespace quorvane {

// Reads an existing text file of `file_system` line by line, in one pass.
// Every failure throws GenerationError naming `file`.
class LineReader {
 public:
  // Opens `file`; throws when it cannot be opened.
  LineReader(FileSystem& file_system, NamedFile file);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Sets `line` to the next line without its line end (CR LF or LF; a lone
  // CR stays in the line). The view lasts until the next call. A last line
  // without a line end still counts; an empty file has no lines. Returns
  // false at the end.
  bool ReadLine(std::string_view& line) {
    pending_.clear();
    return ReadLine(line, pending_);
  }
  // The same, but a line that runs past the reader's buffer is gathered at
  // the end of `store`, which `line` then views, so that a caller keeping
  // lines holds a long one once: it leaves it there or cuts it off. `store`
  // then gets room at once for the rest of the file and a CR LF.
  bool ReadLine(std::string_view& line, std::string& store);
  // The file's size when opened, or 0 (see InputFile::SizeHint).
  std::uint64_t SizeHint() const { return input_ ? input_->SizeHint() : 0; }
  // Closes the file; throws when closing fails.
  void Close();

 private:
  bool Refill();

  NamedFile file_;
  std::unique_ptr<InputFile> input_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t bytes_read_ = 0;
  std::string pending_;  // a line that ran past the buffer
};

}  // namespace quorvane

#endif  // QUORVANE_IO_LINE_READER_H_
