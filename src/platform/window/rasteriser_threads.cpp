/*
 * Turns the number of CPUs open to this process into a thread count and leaves it in the
 * environment, where the GL driver finds it.
 */
#include "platform/window/rasteriser_threads.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <string>

#if defined(__linux__)
#include <sched.h>
#endif

namespace engine::window {
namespace {

constexpr const char* kVariable = "LP_NUM_THREADS";
constexpr int kSpareThreads = 2;
constexpr int kMostThreads = 32;  // the rasteriser's own ceiling

int usableCpus() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
  return SDL_GetCPUCount();
}

}  // namespace

// 2 CPUs give 4 threads, 0 counts as 1 and gives 3, and 64 stop at 32.
int softwareRasteriserThreads(int cpus) { return std::clamp(std::max(cpus, 1) + kSpareThreads, 1, kMostThreads); }

void chooseSoftwareRasteriserThreads() {
  if (SDL_getenv(kVariable)) return;
  SDL_setenv(kVariable, std::to_string(softwareRasteriserThreads(usableCpus())).c_str(), 0);
}

}  // namespace engine::window
