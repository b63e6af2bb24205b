#ifndef QUORVANE_IO_PREVIEW_FILE_SYSTEM_H_
#define QUORVANE_IO_PREVIEW_FILE_SYSTEM_H_

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/file_system.h"

namespace quorvane {

// A run that writes nothing: reads go to `inner`; OpenForWriting refuses
// what the real writer refuses before it makes anything (a path that is a
// folder, a pipe or a device, a file the runner may not write, a missing
// folder) and returns a writer that writes nowhere and whose Commit does
// nothing. With `compare`, each writer also compares what it is given with
// what its file holds now, read through `inner` a piece at a time, and a
// file the runner may read but not write is no error.
class PreviewFileSystem final : public FileSystem {
 public:
  PreviewFileSystem(FileSystem& inner, bool compare) : inner_(inner), compare_(compare) {}

  std::unique_ptr<InputFile> OpenForReading(const NamedFile& file, InputKind kind,
                                            int& error) override {
    return inner_.OpenForReading(file, kind, error);
  }
  std::unique_ptr<LineWriter> OpenForWriting(const NamedFile& file) override;

  // With `compare`: whether the file of `role` would change, known once its
  // writer is complete (a missing file would); false for a role not written.
  bool WouldChange(std::string_view role) const;

 private:
  friend class PreviewWriter;
  void SetOutcome(std::string_view role, bool changes);

  FileSystem& inner_;
  const bool compare_;
  std::vector<std::pair<std::string, bool>> outcomes_;
};

}  // namespace quorvane

#endif  // QUORVANE_IO_PREVIEW_FILE_SYSTEM_H_
