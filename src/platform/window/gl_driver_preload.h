#pragma once
// Loads the GL driver's libraries on a thread of their own while SDL starts its video, which needs
// none of them. Creating the first GL window loads them otherwise, on the window's thread: Mesa's
// driver with its LLVM takes about 30 ms to map, relocate and construct, close to what the video's
// start takes. The libraries stay loaded for the process's life, as the GL keeps them anyway.
#include <thread>

namespace engine::window {

class GlDriverPreload {
 public:
  // Starts loading; does nothing where there are no threads or no such libraries.
  GlDriverPreload();
  // Waits for the loading to end.
  ~GlDriverPreload();
  GlDriverPreload(const GlDriverPreload&) = delete;
  GlDriverPreload& operator=(const GlDriverPreload&) = delete;

 private:
  std::thread thread_;
};

}  // namespace engine::window
