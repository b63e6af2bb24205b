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
#else
#ifdef SIGXFSZ
  ::signal(SIGXFSZ, SIG_IGN);
#endif
  // A reader that went away (`| head -1`) makes a write fail, which is
  // reported like a full disk, instead of ending the process unheard.
  ::signal(SIGPIPE, SIG_IGN);
#endif
}

}  // namespace quorvane
