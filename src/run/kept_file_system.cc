/*
 * Passes writes on to another file system while keeping a copy of the bytes. Opening a file for
 * writing first reads what its path holds now, then wraps the inner writer in one that appends
 * each write to the kept record. Take hands that record over by role, so it belongs after the last
 * write.
 */
#include "run/kept_file_system.h"

#include <cerrno>

#include "errors/generation_error.h"
#include "io/native_file.h"

namespace quorvane {
namespace {

class KeptWriter final : public LineWriter {
 public:
  KeptWriter(std::unique_ptr<LineWriter> inner, std::string& bytes)
      : inner_(std::move(inner)), bytes_(bytes) {}

  void WriteLine(std::string_view line) override {
    inner_->WriteLine(line);
    // Reached only if the inner write did not throw. The line ending is added here, whereas
    // WriteLines keeps its text as given.
    bytes_.append(line).append("\r\n");
  }
  void WriteLines(std::string_view lines) override {
    inner_->WriteLines(lines);
    bytes_.append(lines);
  }
  void Complete() override { inner_->Complete(); }
  bool ReplacesSameFileAs(const LineWriter& other) const override {
    // Unwraps the other writer too, since the inner one cannot know this file-local wrapper.
    const auto* kept = dynamic_cast<const KeptWriter*>(&other);
    return inner_->ReplacesSameFileAs(kept != nullptr ? *kept->inner_ : other);
  }
  void PrepareCommit() override { inner_->PrepareCommit(); }
  void Commit() override { inner_->Commit(); }
  void RollBack() override { inner_->RollBack(); }
  void Confirm() noexcept override { inner_->Confirm(); }

 private:
  std::unique_ptr<LineWriter> inner_;
  std::string& bytes_;
};

// The whole of `file`, or "" when there is none.
std::string ReadCurrent(FileSystem& file_system, const NamedFile& file) {
  int error = 0;
  std::unique_ptr<InputFile> input = file_system.OpenForReading(file, InputKind::kRegularFile, error);
  if (!input) {
    if (ErrnoValueOf(error) == ENOENT) return {};
    throw FileError("open", file, error);
  }
  std::string bytes;
  // The size only reserves room; the loop reads until a read gives 0 bytes.
  bytes.reserve(static_cast<std::size_t>(input->SizeHint()));
  char buffer[1 << 16];
  for (;;) {
    std::size_t got = 0;
    if (const int read_error = input->Read(buffer, sizeof buffer, got); read_error != 0) {
      throw FileError("read", file, read_error);
    }
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  if (const int close_error = input->Close(); close_error != 0) throw FileError("close", file, close_error);
  return bytes;
}

}  // namespace

std::unique_ptr<LineWriter> KeptFileSystem::OpenForWriting(const NamedFile& file) {
  std::unique_ptr<LineWriter> inner = inner_.OpenForWriting(file);
  // Held on the heap so that the writer's reference to `next` survives kept_ growing.
  auto kept = std::make_unique<KeptFile>();
  kept->current = ReadCurrent(inner_, file);
  auto writer = std::make_unique<KeptWriter>(std::move(inner), kept->next);
  kept_.emplace_back(std::string(file.role), std::move(kept));
  return writer;
}

// Moves the strings out, so take each role once; if a role was opened twice, the first record is
// found.
KeptFile KeptFileSystem::Take(std::string_view role) {
  for (auto& [written_role, kept] : kept_) {
    if (written_role == role) return std::move(*kept);
  }
  return {};
}

}  // namespace quorvane
