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

}  // namespace engine
