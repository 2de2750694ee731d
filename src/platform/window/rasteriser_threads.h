#pragma once
// How many threads Mesa's software rasteriser runs, chosen before the GL starts.
//
// Left to itself it runs one thread per CPU the process may use. The main thread and the display
// server then take turns on those CPUs, and a rasteriser thread pushed off its CPU holds up the
// whole frame: on 2 CPUs one frame in fifty took twice the median. Two threads more than the CPUs
// keep every CPU busy while one waits (the same median, the 99th percentile at about 1.3× it).

namespace engine::window {

// The thread count for `cpus` CPUs (at least one is assumed).
[[nodiscard]] int softwareRasteriserThreads(int cpus);

// Sets LP_NUM_THREADS from the CPUs this process may run on, unless the user has set it.
// Other GL drivers never read it.
void chooseSoftwareRasteriserThreads();

}  // namespace engine::window
