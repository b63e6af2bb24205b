#include "io/process_setup.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#else
#include <signal.h>
#endif

namespace quorvane {

void SetUpProcess() noexcept {
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#elif defined(SIGXFSZ)
  ::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace quorvane
