#pragma once
// The designed level (assets/tunnel/level.toml) played by the bot, headless: the tunnel's content,
// the game manager, the physics world and the render state as services, the scene started.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

#include "autoplay/autoplay.h"
#include "autoplay/direct_runs.h"
#include "game/game_manager.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics_scene/physics_scene.h"
#include "platform/render/fog_settings.h"
#include "platform/render/shader_globals.h"
#include "scene/shop_content.h"
#include "scene/tunnel_content.h"
#include "tunnel/level_manager.h"
#include "tunnel/player_control.h"

struct DesignedLevel {
  // Without a seed the scene's random source starts as it does unseeded. With `crystals` the
  // runs carry the game's crystal trails too.
  explicit DesignedLevel(std::optional<std::uint32_t> seed = std::nullopt, bool crystals = false) {
    namespace K = Varnel::Kestrune;
    scene.provide<engine::render::ShaderGlobals>(&globals);
    scene.provide<engine::render::FogSettings>(&fog);
    physics.attach(scene);
    if (seed) scene.random().seed(*seed);
    scene.createNode("GameManager")->addComponent<K::GameManager>();
    scene::buildTunnelContent(scene);
    if (crystals) scene::buildCrystalContent(scene);
    bot = scene.createNode("Autoplay")->addComponent<K::Autoplay>();
    bot->runs = std::make_shared<K::DirectRuns>(2);
    scene.start();
    level = scene.findComponent<K::LevelManager>();
    player = scene.findComponent<K::PlayerControl>();
    // Every user steps the level: say why there is none rather than crash on it.
    if (!level || !player)
      throw std::runtime_error("the designed level did not build: are the assets beside this binary's build folder?");
  }
  ~DesignedLevel() { physics.detach(scene); }
  DesignedLevel(const DesignedLevel&) = delete;
  DesignedLevel& operator=(const DesignedLevel&) = delete;

  engine::render::ShaderGlobals globals;
  engine::render::FogSettings fog;
  engine::physics::PhysicsScene physics;
  engine::Scene scene;
  Varnel::Kestrune::Autoplay* bot = nullptr;
  Varnel::Kestrune::LevelManager* level = nullptr;
  Varnel::Kestrune::PlayerControl* player = nullptr;
};
