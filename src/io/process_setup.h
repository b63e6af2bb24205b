#ifndef QUORVANE_IO_PROCESS_SETUP_H_
#define QUORVANE_IO_PROCESS_SETUP_H_

namespace quorvane {

// What both programs set first: a file-size limit, or a pipe whose reader
// went away, makes a write fail with an error the program reports instead of
// ending the process with a signal (POSIX),
// and standard output and error keep the CR LF bytes of reports (Windows).
void SetUpProcess() noexcept;

}  // namespace quorvane

#endif  // QUORVANE_IO_PROCESS_SETUP_H_
