#ifndef QUORVANE_GENERATE_RECORD_FILE_H_
#define QUORVANE_GENERATE_RECORD_FILE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "io/file_system.h"

namespace quorvane {

// True when `line` is a record of `record_type` ("CP", "WP"): its first two
// characters, letter case included.
bool IsRecord(std::string_view line, std::string_view record_type);

// Reads `input` once and calls `on_record` with every record line of
// `record_type`, in file order. Errors from `on_record` propagate. A `poll`
// is called every few thousand lines, for a caller with other work to
// interleave. An `on_size` is called once, before the first record, with
// the file's size in bytes, so that the caller can make room for what it
// keeps. Returns the file's stamp; throws GenerationError when the file
// changed while it was read.
FileStamp ForEachRecord(FileSystem& file_system, const NamedFile& input,
                        std::string_view record_type,
                        const std::function<void(std::string_view)>& on_record,
                        const std::function<void()>& poll = nullptr,
                        const std::function<void(std::uint64_t)>& on_size = nullptr);

// How many records of `record_bytes` bytes each a file of `file_bytes`
// bytes could hold: a guess at what to make room for.
std::size_t RecordsIn(std::uint64_t file_bytes, std::size_t record_bytes);

// Writes `output` as a copy of `input`, line for line with CR LF ends, in
// which the lines `write_block` writes stand in place of the first record of
// `record_type` and every later such record is dropped; without such records,
// `write_block` is not called. Opens `output` before `input`. `input` must
// still be the file whose stamp `input_read` is, from start to end;
// otherwise GenerationError is thrown and `output` is left as it was, as on
// any failure: it is replaced only once the copy is complete.
void CopyWithRecordBlock(FileSystem& file_system, const NamedFile& input,
                         const FileStamp& input_read, const NamedFile& output,
                         std::string_view record_type,
                         const std::function<void(LineWriter&)>& write_block);

// The number of control points whose records make one piece of a block.
inline constexpr std::size_t kPiecePoints = 1 << 14;

// Writes the records of `count` control points through `writer`, a piece at
// a time: `make(first, last, out)` appends those of points first to last - 1
// to `out`.
void WriteInPieces(
    LineWriter& writer, std::size_t count,
    const std::function<void(std::size_t first, std::size_t last, std::string& out)>& make);

}  // namespace quorvane

#endif  // QUORVANE_GENERATE_RECORD_FILE_H_
