// Times one command for the scale benchmark: its wall time, its CPU time
// (user + system, its own children's included) and its peak resident set
// size. /usr/bin/time rounds CPU time to 10 ms, too coarse beside the
// floors' tenths of a second; the kernel's figures are kept here to the
// microsecond.
//
// Usage: quorvane-time-command OUTPUT COMMAND [ARGUMENT...]
// Writes "WALL_SECONDS CPU_SECONDS PEAK_KIB" to OUTPUT. The command inherits
// the standard streams. Exits with the command's status, or 1 when it could
// not be run or was killed by a signal (then OUTPUT is not written).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace {

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: quorvane-time-command OUTPUT COMMAND [ARGUMENT...]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawn_error = posix_spawnp(&child, argv[2], nullptr, nullptr, argv + 2, environ);
  if (spawn_error != 0) {
    std::fprintf(stderr, "%s: %s\n", argv[2], std::strerror(spawn_error));
    return 1;
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("wait4");
      return 1;
    }
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status)) {
    std::fprintf(stderr, "%s: killed by signal %d\n", argv[2], WTERMSIG(status));
    return 1;
  }
  std::FILE* output = std::fopen(argv[1], "w");
  if (output == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(output, "%.6f %.6f %ld\n", wall.count(),
               Seconds(usage.ru_utime) + Seconds(usage.ru_stime), usage.ru_maxrss);
  if (std::fclose(output) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return WEXITSTATUS(status);
}
