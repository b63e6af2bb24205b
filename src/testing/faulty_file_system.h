#ifndef QUORVANE_TESTING_FAULTY_FILE_SYSTEM_H_
#define QUORVANE_TESTING_FAULTY_FILE_SYSTEM_H_

// The real file system with its behaviour changed for tests.
//
// FaultyFileSystem injects one fault: the N-th operation of a kind fails,
// with a file-system error or by running out of memory. With no fault it
// counts the operations of each kind, so a test can fail each in turn. A run
// reads files on two threads at once, so counting is thread-safe; the N-th
// operation of a kind is then the N-th on either thread unless the fault
// names the role of the one file it counts.
//
// PiecewiseFileSystem gives at most a few bytes at each read, so that lines,
// tokens and characters fall across reads at every place.

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "errors/generation_error.h"
#include "io/atomic_file_writer.h"
#include "io/file_system.h"

namespace quorvane {

enum class FileOperation { kOpen, kRead, kWrite, kFlush, kSync, kClose, kRename };
inline constexpr std::array<FileOperation, 7> kFileOperations = {
    FileOperation::kOpen,  FileOperation::kRead,  FileOperation::kWrite, FileOperation::kFlush,
    FileOperation::kSync,  FileOperation::kClose, FileOperation::kRename};

inline std::string_view FileOperationName(FileOperation operation) {
  constexpr std::array<std::string_view, kFileOperations.size()> kNames = {
      "open", "read", "write", "flush", "sync", "close", "rename"};
  return kNames[static_cast<std::size_t>(operation)];
}

struct InjectedFault {
  FileOperation operation = FileOperation::kOpen;
  std::size_t nth = 0;  // from 1; 0 for none
  bool out_of_memory = false;
  // When not empty, only operations on the file of this role are counted.
  std::string_view role = {};
};

class FaultyFileSystem final : public FileSystem {
 public:
  explicit FaultyFileSystem(InjectedFault fault = {}) : fault_(fault) {}

  std::size_t count(FileOperation operation) const {
    return counts_[static_cast<std::size_t>(operation)].load();
  }

  // Counts one operation on `file`. Returns EIO when it is the one to fail,
  // or throws std::bad_alloc when the fault is running out of memory;
  // returns 0 otherwise.
  int Hit(FileOperation operation, const NamedFile& file) {
    if (!fault_.role.empty() && file.role != fault_.role) return 0;
    const std::size_t n = ++counts_[static_cast<std::size_t>(operation)];
    if (operation != fault_.operation || n != fault_.nth) return 0;
    if (fault_.out_of_memory) throw std::bad_alloc();
    return EIO;
  }
  // As Hit, throwing the file error where the interface throws.
  void HitOrThrow(FileOperation operation, const NamedFile& file) {
    if (const int error = Hit(operation, file); error != 0) {
      throw FileError(FileOperationName(operation), file, error);
    }
  }

  std::unique_ptr<InputFile> OpenForReading(const NamedFile& file, InputKind kind,
                                            int& error) override;
  std::unique_ptr<LineWriter> OpenForWriting(const NamedFile& file) override;

 private:
  InjectedFault fault_;
  std::array<std::atomic<std::size_t>, kFileOperations.size()> counts_{};
};

namespace faulty_file_system_detail {

class Input final : public InputFile {
 public:
  Input(std::unique_ptr<InputFile> real, NamedFile file, FaultyFileSystem& faults)
      : real_(std::move(real)), file_(std::move(file)), faults_(faults) {}
  int Read(char* buffer, std::size_t size, std::size_t& got) override {
    got = 0;
    if (const int error = faults_.Hit(FileOperation::kRead, file_); error != 0) return error;
    return real_->Read(buffer, size, got);
  }
  int Close() override {
    const int error = faults_.Hit(FileOperation::kClose, file_);
    const int real_error = real_->Close();
    return error != 0 ? error : real_error;
  }

 private:
  std::unique_ptr<InputFile> real_;
  NamedFile file_;
  FaultyFileSystem& faults_;
};

class Writer final : public AtomicFileWriter {
 public:
  Writer(const NamedFile& file, FaultyFileSystem& faults) : AtomicFileWriter(file), faults_(faults) {}
  void WriteLine(std::string_view line) override {
    faults_.HitOrThrow(FileOperation::kWrite, file());
    AtomicFileWriter::WriteLine(line);
  }
  void WriteLines(std::string_view lines) override {
    faults_.HitOrThrow(FileOperation::kWrite, file());
    AtomicFileWriter::WriteLines(lines);
  }

 protected:
  void Flush() override {
    faults_.HitOrThrow(FileOperation::kFlush, file());
    AtomicFileWriter::Flush();
  }
  void Sync() override {
    faults_.HitOrThrow(FileOperation::kSync, file());
    AtomicFileWriter::Sync();
  }
  void CloseTemporary() override {
    faults_.HitOrThrow(FileOperation::kClose, file());
    AtomicFileWriter::CloseTemporary();
  }
  void Rename() override {
    faults_.HitOrThrow(FileOperation::kRename, file());
    AtomicFileWriter::Rename();
  }

 private:
  FaultyFileSystem& faults_;
};

}  // namespace faulty_file_system_detail

inline std::unique_ptr<InputFile> FaultyFileSystem::OpenForReading(const NamedFile& file,
                                                                   InputKind kind, int& error) {
  error = Hit(FileOperation::kOpen, file);
  if (error != 0) return nullptr;
  std::unique_ptr<InputFile> real = RealFileSystem().OpenForReading(file, kind, error);
  if (!real) return nullptr;
  return std::make_unique<faulty_file_system_detail::Input>(std::move(real), file, *this);
}

inline std::unique_ptr<LineWriter> FaultyFileSystem::OpenForWriting(const NamedFile& file) {
  HitOrThrow(FileOperation::kOpen, file);
  return std::make_unique<faulty_file_system_detail::Writer>(file, *this);
}

class PiecewiseFileSystem final : public FileSystem {
 public:
  // Requires piece > 0.
  explicit PiecewiseFileSystem(std::size_t piece) : piece_(piece) {}

  std::unique_ptr<InputFile> OpenForReading(const NamedFile& file, InputKind kind,
                                            int& error) override {
    std::unique_ptr<InputFile> real = RealFileSystem().OpenForReading(file, kind, error);
    if (!real) return nullptr;
    return std::make_unique<Input>(std::move(real), piece_);
  }
  std::unique_ptr<LineWriter> OpenForWriting(const NamedFile& file) override {
    return RealFileSystem().OpenForWriting(file);
  }

 private:
  class Input final : public InputFile {
   public:
    Input(std::unique_ptr<InputFile> real, std::size_t piece) : real_(std::move(real)), piece_(piece) {}
    int Read(char* buffer, std::size_t size, std::size_t& got) override {
      return real_->Read(buffer, size < piece_ ? size : piece_, got);
    }
    int Close() override { return real_->Close(); }

   private:
    std::unique_ptr<InputFile> real_;
    std::size_t piece_;
  };

  std::size_t piece_;
};

}  // namespace quorvane

#endif  // QUORVANE_TESTING_FAULTY_FILE_SYSTEM_H_
