// Frames that make no block, and copy none ahead, must not touch the heap: the designed level
// under the bot for two minutes, through crashes, continues, crystals, gates and passed blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "autoplay/autoplay.h"
#include "autoplay/direct_runs.h"
#include "game/game_manager.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics_scene/physics_scene.h"
#include "platform/render/fog_settings.h"
#include "platform/render/shader_globals.h"
#include "scene/tunnel_content.h"
#include "support/allocation_counter.h"
#include "tunnel/level_manager.h"

namespace {

namespace K = Varnel::Kestrune;

TEST(FrameAllocations, QuietFramesOfTheDesignedLevelAllocateNothing) {
  engine::log::init(true);
  engine::render::ShaderGlobals globals;
  engine::render::FogSettings fog;
  engine::physics::PhysicsScene physics;
  {
    engine::Scene scene;
    scene.provide<engine::render::ShaderGlobals>(&globals);
    scene.provide<engine::render::FogSettings>(&fog);
    physics.attach(scene);
    scene.random().seed(11);
    scene.createNode("GameManager")->addComponent<K::GameManager>();
    scene::buildTunnelContent(scene);
    auto* bot = scene.createNode("Autoplay")->addComponent<K::Autoplay>();
    bot->runs = std::make_shared<K::DirectRuns>(2);
    scene.start();
    auto* level = scene.findComponent<K::LevelManager>();
    ASSERT_NE(level, nullptr);

    long quiet = 0, allocating = 0, worst = 0;
    for (int f = 0; f < 60 * 120; ++f) {
      const long before = allocationCount();
      scene.frame(1.0f / 60.0f);
      const long made = allocationCount() - before;
      // The first seconds fill the lists that keep their room afterwards.
      if (f < 300 || level->lastGeneratedBlocks > 0 || level->lastPreparedCopies > 0) continue;
      ++quiet;
      if (made > 0) ++allocating;
      worst = std::max(worst, made);
    }
    EXPECT_GT(quiet, 5000);
    EXPECT_GT(bot->crashes, 0) << "the run should include crashes and their flashes and logs";
    EXPECT_EQ(allocating, 0) << "quiet frames allocated, up to " << worst << " times in one";
    physics.detach(scene);
  }
}

}  // namespace
