#include "platform/core/worker.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/resource.h>
#include <cerrno>
#include <algorithm>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace engine {

void giveWayToOtherThreads() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  // Linux keeps a nice value per thread: this one alone runs below the rest of the process, ten
  // steps below where it was (never above it, even where raising would be allowed).
  const auto thread = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  const int now = getpriority(PRIO_PROCESS, thread);
  if (errno == 0) (void)setpriority(PRIO_PROCESS, thread, std::min(now + 10, 19));
#endif
}

}  // namespace engine
