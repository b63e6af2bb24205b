#ifndef QUORVANE_TESTING_FAULTY_FILE_SYSTEM_H_
#define QUORVANE_TESTING_FAULTY_FILE_SYSTEM_H_

// The real file system with one fault injected: the N-th operation of a kind
// fails (with a file-system error, or by running out of memory), or the N-th
// look at a file's stamp reports that the file changed. With no fault it
// counts the operations of each kind, so a test can fail each in turn.

#include <array>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <new>
#include <string_view>

#include "io/atomic_file_writer.h"
#include "io/file_system.h"
#include "errors/generation_error.h"

namespace quorvane {

enum class FileOperation { kOpen, kRead, kWrite, kFlush, kSync, kClose, kRename, kStamp };
inline constexpr std::array<FileOperation, 8> kFileOperations = {
    FileOperation::kOpen,  FileOperation::kRead,  FileOperation::kWrite,  FileOperation::kFlush,
    FileOperation::kSync,  FileOperation::kClose, FileOperation::kRename, FileOperation::kStamp};

inline std::string_view FileOperationName(FileOperation operation) {
  constexpr std::array<std::string_view, 8> kNames = {"open", "read",  "write",  "flush",
                                                      "sync", "close", "rename", "stamp"};
  return kNames[static_cast<std::size_t>(operation)];
}

struct InjectedFault {
  FileOperation operation = FileOperation::kOpen;
  std::size_t nth = 0;  // from 1; 0 for none
  bool out_of_memory = false;
};

class FaultyFileSystem final : public FileSystem {
 public:
  explicit FaultyFileSystem(InjectedFault fault = {}) : fault_(fault) {}

  std::size_t count(FileOperation operation) const {
    return counts_[static_cast<std::size_t>(operation)];
  }

  // Counts one operation on `file`; throws when it is the one to fail. A
  // failing stamp is reported by returning true instead.
  bool Hit(FileOperation operation, const NamedFile& file) {
    const std::size_t n = ++counts_[static_cast<std::size_t>(operation)];
    if (operation != fault_.operation || n != fault_.nth) return false;
    if (fault_.out_of_memory) throw std::bad_alloc();
    if (operation == FileOperation::kStamp) return true;
    throw FileError(FileOperationName(operation), file, EIO);
  }

  std::unique_ptr<LineReader> OpenForReading(const NamedFile& file) override;
  std::unique_ptr<LineWriter> OpenForWriting(const NamedFile& file) override;

 private:
  InjectedFault fault_;
  std::array<std::size_t, kFileOperations.size()> counts_{};
};

namespace faulty_file_system_detail {

class Reader final : public LineReader {
 public:
  Reader(std::unique_ptr<LineReader> real, NamedFile file, FaultyFileSystem& faults)
      : real_(std::move(real)), file_(std::move(file)), faults_(faults) {}
  bool ReadLine(std::string_view& line) override {
    faults_.Hit(FileOperation::kRead, file_);
    return real_->ReadLine(line);
  }
  FileStamp Stamp() override {
    FileStamp stamp = real_->Stamp();
    if (faults_.Hit(FileOperation::kStamp, file_)) ++stamp.modified_ns;
    return stamp;
  }
  void Close() override {
    faults_.Hit(FileOperation::kClose, file_);
    real_->Close();
  }

 private:
  std::unique_ptr<LineReader> real_;
  NamedFile file_;
  FaultyFileSystem& faults_;
};

class Writer final : public AtomicFileWriter {
 public:
  Writer(const NamedFile& file, FaultyFileSystem& faults) : AtomicFileWriter(file), faults_(faults) {}
  void WriteLine(std::string_view line) override {
    faults_.Hit(FileOperation::kWrite, file());
    AtomicFileWriter::WriteLine(line);
  }
  void WriteLines(std::string_view lines) override {
    faults_.Hit(FileOperation::kWrite, file());
    AtomicFileWriter::WriteLines(lines);
  }

 protected:
  void Flush() override {
    faults_.Hit(FileOperation::kFlush, file());
    AtomicFileWriter::Flush();
  }
  void Sync() override {
    faults_.Hit(FileOperation::kSync, file());
    AtomicFileWriter::Sync();
  }
  void CloseTemporary() override {
    faults_.Hit(FileOperation::kClose, file());
    AtomicFileWriter::CloseTemporary();
  }
  void Rename() override {
    faults_.Hit(FileOperation::kRename, file());
    AtomicFileWriter::Rename();
  }

 private:
  FaultyFileSystem& faults_;
};

}  // namespace faulty_file_system_detail

inline std::unique_ptr<LineReader> FaultyFileSystem::OpenForReading(const NamedFile& file) {
  Hit(FileOperation::kOpen, file);
  return std::make_unique<faulty_file_system_detail::Reader>(RealFileSystem().OpenForReading(file),
                                                             file, *this);
}

inline std::unique_ptr<LineWriter> FaultyFileSystem::OpenForWriting(const NamedFile& file) {
  Hit(FileOperation::kOpen, file);
  return std::make_unique<faulty_file_system_detail::Writer>(file, *this);
}

}  // namespace quorvane

#endif  // QUORVANE_TESTING_FAULTY_FILE_SYSTEM_H_
