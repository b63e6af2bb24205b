#include "io/preview_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "errors/generation_error.h"
#include "io/atomic_file_writer.h"
#include "io/native_path.h"

namespace quorvane {

namespace fs = std::filesystem;

namespace {

// The folder the real writer makes its temporary file in.
fs::path FolderOf(const fs::path& target) {
  return target.parent_path().empty() ? fs::path(".") : target.parent_path();
}

// The file a comparing preview reads: found as the writer finds it, but
// without the writer's permission check, as comparing only reads (a
// read-only checkout asks whether its files are current too).
WriteTarget FindComparedFile(const NamedFile& file) {
  // A path without a file name is refused as the writer refuses it.
  if (!file.path.has_filename()) return FindReplacedFile(file, LinkSearch::kLooksOnly);
  WriteTarget target;
  if (const int error = FindWriteTarget(file.path, target); error != 0) {
    throw FileError("open", file, error);
  }
  return target;
}

}  // namespace

class PreviewWriter final : public LineWriter {
 public:
  // Throws GenerationError as FindReplacedFile does (when comparing, not for
  // a file the runner may not write), or when the file exists but cannot be
  // opened to compare.
  PreviewWriter(PreviewFileSystem& owner, NamedFile file, bool compare)
      : owner_(owner),
        file_(std::move(file)),
        target_(compare ? FindComparedFile(file_) : FindReplacedFile(file_, LinkSearch::kLooksOnly)) {
    std::error_code error;
    if (!fs::is_directory(FolderOf(target_.path), error)) {
      throw FileError("open", file_, NoSuchFolderError());
    }
    if (!compare) return;
    if (!target_.exists) {
      differs_ = true;
      return;
    }
    int open_error = 0;
    current_ = owner_.inner_.OpenForReading({target_.path, file_.role}, InputKind::kRegularFile,
                                            open_error);
    if (!current_) throw FileError("open", file_, open_error);
  }

  void WriteLine(std::string_view line) override {
    Compare(line);
    Compare("\r\n");
  }
  void WriteLines(std::string_view lines) override { Compare(lines); }

  void Complete() override {
    if (current_ && !differs_) {
      // The file holds more than was written.
      char extra = 0;
      std::size_t got = 0;
      if (const int error = current_->Read(&extra, 1, got); error != 0) {
        throw FileError("read", file_, error);
      }
      differs_ = got != 0;
    }
    if (current_) {
      const int error = current_->Close();
      current_.reset();
      if (error != 0) throw FileError("close", file_, error);
    }
    owner_.SetOutcome(file_.role, differs_);
  }

  // As the real writer: two paths that reach one file through one folder.
  bool ReplacesSameFileAs(const LineWriter& other) const override {
    const auto* writer = dynamic_cast<const PreviewWriter*>(&other);
    if (writer == nullptr) return false;
    FileIdentity mine;
    FileIdentity theirs;
    return IdentityOfPath(FolderOf(target_.path), mine) &&
           IdentityOfPath(FolderOf(writer->target_.path), theirs) && mine == theirs &&
           SamePathText(target_.path.filename(), writer->target_.path.filename());
  }

  void PrepareCommit() override {}
  void Commit() override {}
  void RollBack() override {}
  void Confirm() noexcept override {}

 private:
  // Compares `bytes` with the next bytes of the current file, until they differ.
  void Compare(std::string_view bytes) {
    while (current_ && !differs_ && !bytes.empty()) {
      const std::size_t size = std::min(bytes.size(), kPieceSize);
      buffer_.resize(kPieceSize);
      std::size_t got = 0;
      if (const int error = current_->Read(buffer_.data(), size, got); error != 0) {
        throw FileError("read", file_, error);
      }
      if (got == 0 || std::memcmp(buffer_.data(), bytes.data(), got) != 0) {
        differs_ = true;
        return;
      }
      bytes.remove_prefix(got);
    }
  }

  static constexpr std::size_t kPieceSize = 1 << 16;

  PreviewFileSystem& owner_;
  NamedFile file_;
  WriteTarget target_;
  std::unique_ptr<InputFile> current_;  // while comparing
  std::string buffer_;
  bool differs_ = false;
};

std::unique_ptr<LineWriter> PreviewFileSystem::OpenForWriting(const NamedFile& file) {
  return std::make_unique<PreviewWriter>(*this, file, compare_);
}

bool PreviewFileSystem::WouldChange(std::string_view role) const {
  for (const auto& [written_role, changes] : outcomes_) {
    if (written_role == role) return changes;
  }
  return false;
}

void PreviewFileSystem::SetOutcome(std::string_view role, bool changes) {
  outcomes_.emplace_back(std::string(role), changes);
}

}  // namespace quorvane
