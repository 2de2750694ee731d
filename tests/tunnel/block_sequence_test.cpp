// The designed level under the bot, seeded: every block it generates (section, template,
// rotation, place) must stay exactly as recorded, however the copies are made. The recording in
// data/block_sequence.txt was taken before copies were prepared ahead of need.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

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
#include "tunnel/level_block.h"
#include "tunnel/level_manager.h"
#include "tunnel/level_section.h"
#include "tunnel/player_control.h"

namespace {

namespace K = Varnel::Kestrune;
constexpr float kFrame = 1.0f / 60.0f;

struct DesignedLevel {
  explicit DesignedLevel(std::uint32_t seed) {
    engine::log::init(true);
    scene.provide<engine::render::ShaderGlobals>(&globals);
    scene.provide<engine::render::FogSettings>(&fog);
    physics.attach(scene);
    scene.random().seed(seed);
    scene.createNode("GameManager")->addComponent<K::GameManager>();
    scene::buildTunnelContent(scene);
    bot = scene.createNode("Autoplay")->addComponent<K::Autoplay>();
    bot->runs = std::make_shared<K::DirectRuns>(2);
    scene.start();
    level = scene.findComponent<K::LevelManager>();
  }
  ~DesignedLevel() { physics.detach(scene); }

  // One line per block generated in `frames` frames, and a closing line with what the bot did.
  std::string record(int frames) {
    std::ostringstream out;
    for (int f = 0; f < frames; ++f) {
      scene.frame(kFrame);
      const auto made = static_cast<std::size_t>(level->lastGeneratedBlocks);
      for (std::size_t i = level->activeBlocks.size() - made; i < level->activeBlocks.size(); ++i)
        out << line(f, *level->activeBlocks[i]) << '\n';
    }
    out << "end: distance " << std::lround(level->zOffset) << ", runs " << bot->runsStarted << ", crashes "
        << bot->crashes << ", continues " << bot->continues << '\n';
    return out.str();
  }

  [[nodiscard]] std::string line(int frame, const K::LevelBlock& block) const {
    const engine::Node& n = block.node();
    int section = -1;
    for (std::size_t s = 0; s < level->sections.size(); ++s)
      if (n.parent() == level->sections[s]->activeBlocks) section = static_cast<int>(s);
    char text[160];
    std::snprintf(text, sizeof text, "%d %d %s %.0f %.3f", frame, section, n.name().c_str(),
                  n.localEulerAngles().z, n.position().z);
    return text;
  }

  engine::render::ShaderGlobals globals;
  engine::render::FogSettings fog;
  engine::physics::PhysicsScene physics;
  engine::Scene scene;
  K::Autoplay* bot = nullptr;
  K::LevelManager* level = nullptr;
};

TEST(BlockSequence, SeededRunsGenerateTheRecordedBlocks) {
  const std::filesystem::path fixture = std::filesystem::path(KESTRUNE_SOURCE_DIR) / "tests/tunnel/data/block_sequence.txt";
  std::ostringstream recorded;
  // Two seeds, three minutes each: menus, runs from the start, gates, crashes and continues.
  for (std::uint32_t seed : {7u, 2024u}) {
    DesignedLevel world(seed);
    recorded << "seed " << seed << '\n' << world.record(60 * 180);
  }
  std::ifstream in(fixture);
  ASSERT_TRUE(in) << "no recording at " << fixture;
  std::stringstream expected;
  expected << in.rdbuf();
  if (expected.str() != recorded.str()) {
    const std::filesystem::path actual = std::filesystem::path(KESTRUNE_BINARY_DIR) / "block_sequence.actual.txt";
    std::ofstream(actual) << recorded.str();
    FAIL() << "the generated blocks differ from the recording; compare " << actual << " with " << fixture;
  }
}

}  // namespace
