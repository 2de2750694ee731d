#pragma once
// Whether work can run beside the main thread. The browser build runs on one thread: there, work
// meant for a thread of its own runs when its result is first asked for.
#include <future>

namespace engine {

#ifdef __EMSCRIPTEN__
inline constexpr bool kThreadsAvailable = false;
inline constexpr std::launch kBesideLaunch = std::launch::deferred;
#else
inline constexpr bool kThreadsAvailable = true;
inline constexpr std::launch kBesideLaunch = std::launch::async;
#endif

// The calling thread runs at a lower priority from now on, so that on a busy machine it takes its
// time from others rather than from the main thread (work done beside a launch). Nothing where
// threads have no priorities of their own.
void giveWayToOtherThreads();

}  // namespace engine
