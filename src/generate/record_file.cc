/*
 * Tells record lines from other lines by their first two characters, and reads, copies or writes
 * files on that basis. A stamp ties the passes together: the reading pass returns the one it began
 * with, and the copying pass takes it back and stops if the file no longer matches. The copy
 * reaches its place only through the Commit that ends it.
 */
#include "generate/record_file.h"

#include <algorithm>

#include "records/columns.h"
#include "errors/generation_error.h"

namespace quorvane {

bool IsRecord(std::string_view line, std::string_view record_type) {
  return Left(line, 2) == record_type;
}

namespace {

void ExpectUnchanged(LineReader& reader, const FileStamp& expected, const NamedFile& input) {
  if (reader.Stamp() != expected) throw FileError("read", input, kChangedDuringRunReason);
}

}  // namespace

FileStamp ForEachRecord(FileSystem& file_system, const NamedFile& input,
                        std::string_view record_type,
                        const std::function<void(std::string_view)>& on_record,
                        const std::function<void()>& poll,
                        const std::function<void(std::uint64_t)>& on_size) {
  constexpr std::size_t kLinesBetweenPolls = 4096;
  auto reader = file_system.OpenForReading(input);
  const FileStamp stamp = reader->Stamp();
  if (on_size) on_size(stamp.size);
  std::string_view line;
  for (std::size_t count = 1; reader->ReadLine(line); ++count) {
    if (IsRecord(line, record_type)) on_record(line);
    if (poll && count % kLinesBetweenPolls == 0) poll();
  }
  // Comes after the last line, so `on_record` may already have been given records of a changed
  // file; the caller must drop what it gathered when this throws.
  ExpectUnchanged(*reader, stamp, input);
  reader->Close();
  return stamp;
}

// Rounds down: 1000 bytes at 90 a record give 11. `record_bytes` must not be zero.
std::size_t RecordsIn(std::uint64_t file_bytes, std::size_t record_bytes) {
  return static_cast<std::size_t>(file_bytes / record_bytes);
}

void CopyWithRecordBlock(FileSystem& file_system, const NamedFile& input,
                         const FileStamp& input_read, const NamedFile& output,
                         std::string_view record_type,
                         const std::function<void(LineWriter&)>& write_block) {
  auto writer = file_system.OpenForWriting(output);
  auto reader = file_system.OpenForReading(input);
  // The records were read from this very version of the file: a file
  // replaced or changed since would give a mix of two versions.
  ExpectUnchanged(*reader, input_read, input);
  bool block_written = false;
  std::string_view line;
  while (reader->ReadLine(line)) {
    if (!IsRecord(line, record_type)) {
      writer->WriteLine(line);
    } else if (!block_written) {
      write_block(*writer);
      block_written = true;
    }
  }
  // Must come before Commit, so that a change during the copy throws while `output` is still
  // untouched.
  ExpectUnchanged(*reader, input_read, input);
  reader->Close();
  writer->Commit();
}

void WriteInPieces(
    LineWriter& writer, std::size_t count,
    const std::function<void(std::size_t first, std::size_t last, std::string& out)>& make) {
  std::string piece;
  // 40000 points make pieces starting at 0, 16384 and 32768, the last one 7232 points long; for no
  // points `make` is not called.
  for (std::size_t first = 0; first < count; first += kPiecePoints) {
    piece.clear();
    make(first, std::min(count, first + kPiecePoints), piece);
    writer.WriteLines(piece);
  }
}

}  // namespace quorvane
