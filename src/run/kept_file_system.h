#ifndef QUORVANE_RUN_KEPT_FILE_SYSTEM_H_
#define QUORVANE_RUN_KEPT_FILE_SYSTEM_H_

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/file_system.h"

namespace quorvane {

// A new file's bytes beside what its path holds now, to show the change.
struct KeptFile {
  std::string current;  // empty when nothing is there
  std::string next;
};

// A file system that keeps, for each file opened for writing, every byte
// written to it and the bytes its path held when it was opened (read
// through `inner`, after `inner` accepted the path). Reads and writes go on
// to `inner`, which must outlive it.
class KeptFileSystem final : public FileSystem {
 public:
  explicit KeptFileSystem(FileSystem& inner) : inner_(inner) {}

  std::unique_ptr<InputFile> OpenForReading(const NamedFile& file, InputKind kind,
                                            int& error) override {
    return inner_.OpenForReading(file, kind, error);
  }
  std::unique_ptr<LineWriter> OpenForWriting(const NamedFile& file) override;

  // What was kept for the file of `role`; empty for a role not written.
  KeptFile Take(std::string_view role);

 private:
  FileSystem& inner_;
  std::vector<std::pair<std::string, std::unique_ptr<KeptFile>>> kept_;
};

}  // namespace quorvane

#endif  // QUORVANE_RUN_KEPT_FILE_SYSTEM_H_
