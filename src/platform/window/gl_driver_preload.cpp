#include "platform/window/gl_driver_preload.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#include <limits.h>

#include <cstdlib>
#include <string>
#endif

#include "platform/core/startup_trace.h"

namespace engine::window {
namespace {

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
// Bound at once, so the loaders' own dlopen of the same files later finds them ready; local, so
// nothing is made visible that they would not make visible themselves (a later RTLD_GLOBAL
// widens it).
constexpr int kFlags = RTLD_NOW | RTLD_LOCAL;

// Mesa's DRI driver: one library under every driver's name (the software one is always there),
// in LIBGL_DRIVERS_PATH's first folder when set, else in dri/ beside Mesa's GLX library.
std::string driverPath(void* glx) {
  if (const char* dirs = std::getenv("LIBGL_DRIVERS_PATH"); dirs && *dirs) {
    const std::string list(dirs);
    return list.substr(0, list.find(':')) + "/swrast_dri.so";
  }
  char origin[PATH_MAX] = {};
  if (!glx || dlinfo(glx, RTLD_DI_ORIGIN, origin) != 0) return {};
  return std::string(origin) + "/dri/swrast_dri.so";
}

void preload() {
  // What SDL opens first, then the vendor library that GLVND picks for Mesa and Mesa's driver;
  // nothing of Mesa's where another vendor is asked for.
  (void)dlopen("libGL.so.1", kFlags);
  if (const char* vendor = std::getenv("__GLX_VENDOR_LIBRARY_NAME"); vendor && std::string(vendor) != "mesa") return;
  void* glx = dlopen("libGLX_mesa.so.0", kFlags);
  if (const std::string driver = driverPath(glx); !driver.empty()) (void)dlopen(driver.c_str(), kFlags);
  startup_trace::mark("GL driver loaded");
}
#endif

}  // namespace

GlDriverPreload::GlDriverPreload() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  thread_ = std::thread(preload);
#endif
}

GlDriverPreload::~GlDriverPreload() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace engine::window
