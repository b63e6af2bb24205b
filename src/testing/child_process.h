#ifndef QUORVANE_TESTING_CHILD_PROCESS_H_
#define QUORVANE_TESTING_CHILD_PROCESS_H_

// Runs a program in a child process with a wall-clock limit and, optionally,
// a cap on its address space, so a test sees a crash, hang or memory blow-up
// of that one run as an outcome instead of losing the test program to it.
// POSIX and Windows (there without caps: only the wall-clock limit holds);
// elsewhere kChildProcessesSupported is false and tests skip. Starting a
// child without waiting, and signals, are POSIX only.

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
#elif defined(_WIN32)
#include <windows.h>
#define QUORVANE_HAS_CHILD_PROCESSES 0
#define QUORVANE_HAS_WINDOWS_CHILD_PROCESSES 1
#else
#define QUORVANE_HAS_CHILD_PROCESSES 0
#endif
#ifndef QUORVANE_HAS_WINDOWS_CHILD_PROCESSES
#define QUORVANE_HAS_WINDOWS_CHILD_PROCESSES 0
#endif

namespace quorvane {

inline constexpr bool kChildProcessesSupported =
    QUORVANE_HAS_CHILD_PROCESSES != 0 || QUORVANE_HAS_WINDOWS_CHILD_PROCESSES != 0;

// Address-space caps break the sanitizers' huge shadow mappings, and
// Windows has no such cap for a single process here.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(_WIN32)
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
  int signal = 0;           // SIGALRM (14): the wall-clock limit ran out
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


#if QUORVANE_HAS_WINDOWS_CHILD_PROCESSES
// `argument` quoted for the command line as the C runtime splits it.
inline std::wstring QuotedArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

inline std::wstring Wide(const std::string& utf8) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                       nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

// An inheritable handle to a new temporary file, removed once closed.
inline HANDLE InheritableTemporaryFile() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"qch", 0, name) == 0) {
    return INVALID_HANDLE_VALUE;
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, CREATE_ALWAYS,
                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
}

inline std::string ReadAllFromStart(HANDLE file) {
  std::string text;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
  return text;
}

// Starts `program` with `arguments` and the given standard handles.
inline bool Launch(const std::string& program, const std::vector<std::string>& arguments, HANDLE in,
                   HANDLE out, HANDLE err, PROCESS_INFORMATION& process) {
  std::wstring command_line = QuotedArgument(Wide(program));
  for (const std::string& argument : arguments) command_line += L" " + QuotedArgument(Wide(argument));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  // Under Wine a start now and then fails for a moment when many programs
  // start side by side: a few bounded tries, so a test fails only for a
  // program that cannot be started at all.
  constexpr int kTries = 4;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (attempt > 0) Sleep(static_cast<DWORD>(100 * attempt));
    if (CreateProcessW(Wide(program).c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                       nullptr, nullptr, &startup, &process) != 0) {
      return true;
    }
  }
  return false;
}

inline HANDLE InheritableNull() {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherit, OPEN_EXISTING, 0, nullptr);
}
#endif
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
#elif QUORVANE_HAS_WINDOWS_CHILD_PROCESSES
  using namespace child_process_detail;
  const HANDLE out = InheritableTemporaryFile();
  const HANDLE err = InheritableTemporaryFile();
  const HANDLE in = InheritableNull();
  if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE || in == INVALID_HANDLE_VALUE) {
    outcome.err = "cannot make the child's streams";
    return outcome;
  }
  PROCESS_INFORMATION process{};
  if (Launch(program, arguments, in, out, err, process)) {
    if (WaitForSingleObject(process.hProcess, limits.seconds * 1000) == WAIT_TIMEOUT) {
      TerminateProcess(process.hProcess, 128 + 14);
      WaitForSingleObject(process.hProcess, INFINITE);
      outcome.signal = 14;  // as SIGALRM ends a POSIX child
    } else {
      DWORD code = 0;
      GetExitCodeProcess(process.hProcess, &code);
      outcome.exited = true;
      outcome.exit_status = static_cast<int>(code);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    outcome.err = "cannot start the program: Windows error " + std::to_string(GetLastError());
    CloseHandle(out);
    CloseHandle(err);
    CloseHandle(in);
    return outcome;
  }
  outcome.out = ReadAllFromStart(out);
  outcome.err = ReadAllFromStart(err);
  CloseHandle(out);
  CloseHandle(err);
  CloseHandle(in);
#else
  (void)program;
  (void)arguments;
  (void)limits;
#endif
  return outcome;
}

#if QUORVANE_HAS_CHILD_PROCESSES
using ChildId = pid_t;
inline constexpr ChildId kNoChild = -1;
// A POSIX child can be ended by a signal it handles (SIGTERM).
inline constexpr bool kChildCanBeEndedGently = true;

// Starts `program` with `arguments` and its output discarded, without
// waiting; returns its id, or kNoChild.
inline ChildId StartChild(const std::string& program, const std::vector<std::string>& arguments) {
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
  return pid < 0 ? kNoChild : pid;
}

// Ends the child: at once (SIGKILL), or gently (SIGTERM, which it may handle).
inline void EndChild(ChildId child, bool gently) { kill(child, gently ? SIGTERM : SIGKILL); }

// Signals that end a process unless it handles them, as a user, a shell or
// the system sends them.
inline const std::vector<int> kGentleEndings = {SIGTERM, SIGQUIT, SIGALRM, SIGUSR1, SIGXCPU, SIGPIPE};
// Ends the child with the gentle ending `which` (taken round the list).
inline void EndChildGently(ChildId child, std::size_t which) {
  kill(child, kGentleEndings[which % kGentleEndings.size()]);
}

// Waits for the child to end.
inline void WaitChild(ChildId child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}
#elif QUORVANE_HAS_WINDOWS_CHILD_PROCESSES
using ChildId = HANDLE;
inline const ChildId kNoChild = nullptr;
// A console program cannot be sent a catchable event of its own alone.
inline constexpr bool kChildCanBeEndedGently = false;

inline ChildId StartChild(const std::string& program, const std::vector<std::string>& arguments) {
  const HANDLE null = child_process_detail::InheritableNull();
  PROCESS_INFORMATION process{};
  const bool started = child_process_detail::Launch(program, arguments, null, null, null, process);
  CloseHandle(null);
  if (!started) return kNoChild;
  CloseHandle(process.hThread);
  return process.hProcess;
}

// Ends the child at once (TerminateProcess), however `gently` is set.
inline void EndChild(ChildId child, bool gently) {
  (void)gently;
  TerminateProcess(child, 137);
}

inline void WaitChild(ChildId child) {
  WaitForSingleObject(child, INFINITE);
  CloseHandle(child);
}
#endif

}  // namespace quorvane

#endif  // QUORVANE_TESTING_CHILD_PROCESS_H_
