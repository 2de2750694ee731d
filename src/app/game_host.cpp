/*
 * Puts a host emulator in place for a scene and takes it away again. The constructor sets the exit
 * handler before attaching, so the emulator is never attached without one.
 */
#include "app/game_host.h"

#include "platform/config/settings.h"
#include "platform/core/scene.h"
#include "platform/host/host_activity.h"
#include "platform/host/host_emulator.h"

namespace app {

namespace host = engine::host;

namespace {

// The object the phone's host sends the video's outcome to.
constexpr const char* kVideoReceiver = "GameManager";

}  // namespace

GameHost::GameHost(engine::Scene& scene, const engine::Settings& settings, bool headless,
                   std::function<void()> onExit)
    : scene_(scene), emulator_(std::make_unique<host::HostEmulator>(scene, settings.host, kVideoReceiver, headless)) {
  emulator_->setExitHandler(std::move(onExit));
  host::attach(emulator_.get(), &scene.mainThread());
  scene.provide<host::HostEmulator>(emulator_.get());
}

GameHost::~GameHost() {
  // The emulator is detached and withdrawn from the scene first, so neither still points to it
  // when it is destroyed.
  host::detach(emulator_.get());
  scene_.provide<host::HostEmulator>(nullptr);
  emulator_.reset();
}

}  // namespace app
