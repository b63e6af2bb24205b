#ifndef QUORVANE_TESTING_CHILD_PROCESS_H_
#define QUORVANE_TESTING_CHILD_PROCESS_H_

// Runs a program in a child process with a wall-clock limit and, optionally,
// a cap on its address space, so a test sees a crash, hang or memory blow-up
// of that one run as an outcome instead of losing the test program to it.
// POSIX only: elsewhere kChildProcessesSupported is false and tests skip.

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <signal.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#define QUORVANE_HAS_CHILD_PROCESSES 1
#else
#define QUORVANE_HAS_CHILD_PROCESSES 0
#endif

namespace quorvane {

inline constexpr bool kChildProcessesSupported = QUORVANE_HAS_CHILD_PROCESSES != 0;

// Address-space caps break the sanitizers' huge shadow mappings.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kAddressSpaceCapUsable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || \
    __has_feature(thread_sanitizer)
inline constexpr bool kAddressSpaceCapUsable = false;
#else
inline constexpr bool kAddressSpaceCapUsable = true;
#endif
#else
inline constexpr bool kAddressSpaceCapUsable = true;
#endif

struct ChildOutcome {
  bool exited = false;      // ended by exit(); otherwise killed by `signal`
  int exit_status = -1;
  int signal = 0;           // SIGALRM: the wall-clock limit ran out
  std::string out;
  std::string err;

  // "exit 1", "signal 14" and so on, for failure messages.
  std::string Describe() const {
    return exited ? "exit " + std::to_string(exit_status) : "signal " + std::to_string(signal);
  }
};

struct ChildLimits {
  unsigned seconds = 30;              // wall clock
  unsigned long long address_space = 0;  // bytes; 0 for no cap
  unsigned long long file_size = 0;      // bytes a file may grow to; 0 for no cap
};

namespace child_process_detail {

inline std::string ReadAll(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  return text;
}

// The argument list execv takes: the program, the arguments and a null.
inline std::vector<char*> ArgumentVector(const std::string& program,
                                         const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

}  // namespace child_process_detail

// Runs `program` with `arguments` (without the program name) and returns how
// it ended and what it wrote. Standard input is empty.
inline ChildOutcome RunChild(const std::string& program, const std::vector<std::string>& arguments,
                             const ChildLimits& limits = {}) {
  ChildOutcome outcome;
#if QUORVANE_HAS_CHILD_PROCESSES
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::FILE* in = std::fopen("/dev/null", "rb");
  if (out == nullptr || err == nullptr || in == nullptr) {
    outcome.err = "cannot make the child's streams";
    return outcome;
  }
  std::vector<char*> argv = child_process_detail::ArgumentVector(program, arguments);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    dup2(fileno(in), 0);
    dup2(fileno(out), 1);
    dup2(fileno(err), 2);
    if (limits.address_space != 0) {
      const rlimit cap{limits.address_space, limits.address_space};
      setrlimit(RLIMIT_AS, &cap);
    }
    if (limits.file_size != 0) {
      const rlimit cap{limits.file_size, limits.file_size};
      setrlimit(RLIMIT_FSIZE, &cap);
    }
    alarm(limits.seconds);  // survives exec; its default action ends the child
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid > 0) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.exited = WIFEXITED(status);
    outcome.exit_status = outcome.exited ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  outcome.out = child_process_detail::ReadAll(out);
  outcome.err = child_process_detail::ReadAll(err);
  std::fclose(out);
  std::fclose(err);
  std::fclose(in);
#else
  (void)program;
  (void)arguments;
  (void)limits;
#endif
  return outcome;
}

#if QUORVANE_HAS_CHILD_PROCESSES
// Starts `program` with `arguments` and its output discarded, without
// waiting; returns its process id, or -1.
inline pid_t StartChild(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv = child_process_detail::ArgumentVector(program, arguments);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// Waits for the child `pid` to end and returns its wait status.
inline int WaitChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}
#endif

}  // namespace quorvane

#endif  // QUORVANE_TESTING_CHILD_PROCESS_H_
