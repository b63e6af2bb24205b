#ifndef QUORVANE_IO_STDIO_LINE_READER_H_
#define QUORVANE_IO_STDIO_LINE_READER_H_

#include <memory>

#include "io/file_system.h"

namespace quorvane {

// Opens the existing regular file `file` for reading line by line. Throws
// GenerationError when it cannot be opened or is not a regular file; a pipe,
// device or folder is refused before it is opened.
std::unique_ptr<LineReader> OpenStdioLineReader(const NamedFile& file);

}  // namespace quorvane

#endif  // QUORVANE_IO_STDIO_LINE_READER_H_
