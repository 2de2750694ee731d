// The GL driver's libraries loaded beside the video's start.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <string_view>

#include "platform/window/gl_driver_preload.h"

namespace {

bool loaded(const char* library) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// Whether a DRI driver (any name) is among the loaded objects.
bool driverLoaded() {
  bool found = false;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        const std::string_view path = info->dlpi_name ? info->dlpi_name : "";
        if (path.size() > 7 && path.substr(path.size() - 7) == "_dri.so") *static_cast<bool*>(data) = true;
        return 0;
      },
      &found);
  return found;
}

// The test links no GL: whatever of Mesa's libraries is there after the preload, it loaded.
TEST(GlDriverPreload, LeavesMesasGlLibrariesLoadedOnceItIsGone) {
  ASSERT_FALSE(loaded("libGLX_mesa.so.0")) << "something else loaded it first";
  void* probe = dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!probe) GTEST_SKIP() << "Mesa's GLX library is not installed here";
  dlclose(probe);
  // A library that stays once opened (or a driver loaded by something else) leaves nothing to tell.
  if (loaded("libGLX_mesa.so.0") || driverLoaded()) GTEST_SKIP() << "Mesa's libraries stay loaded once opened here";
  { const engine::window::GlDriverPreload preload; }
  EXPECT_TRUE(loaded("libGL.so.1"));
  EXPECT_TRUE(loaded("libGLX_mesa.so.0"));
  EXPECT_TRUE(driverLoaded());
}

}  // namespace
