// Every block of the designed level leaves a way through: a ball a little wider than the real one
// can steer past every obstacle at its section's speed, whatever angle it enters at. Proved on the
// real colliders of each prepared template, swept over a grid of angles and distances.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <bitset>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/assets/asset_files.h"
#include "platform/core/random.h"
#include "platform/physics/physics_world.h"
#include "scene/level_data.h"
#include "scene/tunnel_content.h"
#include "scene/tunnel_geometry.h"
#include "shop/crystal.h"
#include "shop/crystal_layout.h"
#include "tunnel/interactable.h"
#include "tunnel/pulser.h"
#include "tunnel/rotator.h"
#include "tunnel/slider.h"
#include "tunnel_fixture.h"

namespace tunnel_test {
namespace {

constexpr int kCells = 360;  // one degree each
using Row = std::bitset<kCells>;
// Added to the ball's radius: room for steering that is not perfect.
constexpr float kMargin = 0.15f;
// Turns of a spinning blade sampled; together they sweep its disc.
constexpr int kBladeTurns = 12;
// The shortest stretch after a block's last obstacle that the design keeps.
constexpr float kMinimumTail = 8.0f;

Row rotate(const Row& r, int n) {
  n = ((n % kCells) + kCells) % kCells;
  return n == 0 ? r : (r << static_cast<std::size_t>(n)) | (r >> static_cast<std::size_t>(kCells - n));
}

struct Scan {
  std::vector<Row> blocked;  // per row of `dz` metres from z = 0
  float dz = 1.0f;
  float lastObstacle = 0.0f;  // z of the furthest blocked row
};

// The level as the game builds it, prepared (its sections' pools filled), with no tunnel streamed.
class DesignedLevel {
 public:
  DesignedLevel() : world(false) {
    const auto text = engine::assets::readText(scene::kLevelAsset);
    EXPECT_TRUE(text.has_value());
    parsed = scene::parseLevel(text.value_or(""));
    world.scene->provide<engine::physics::PhysicsWorld>(&world.physics.world());
    nodes = scene::buildTunnel(*world.scene, parsed.level);
    world.scene->start();
    level = nodes.level->getComponent<K::LevelManager>();
    world.scene->frame(0.0f);
    level->Reset();
    level->enableGeneration = false;
    world.scene->frame(0.0f);
  }
  TunnelWorld world;
  scene::LevelParse parsed;
  scene::TunnelNodes nodes;
  K::LevelManager* level = nullptr;
};

// A clean physics world to scan one block in.
class ScanBench {
 public:
  ScanBench() {
    physics.attach(scene);
    physics.world().layers().define(kInteractable, "Interactable");
    scene.start();
  }
  ~ScanBench() { physics.detach(scene); }

  Scan scan(const engine::Node& prefab, float length, float dz, float ballDistance, float ballRadius) {
    engine::Node* block = scene.instantiate(prefab);
    block->setPosition(glm::vec3(0.0f));
    block->setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    physics.sync();
    std::vector<K::Rotator*> rotators;
    block->getComponentsInChildren(rotators);
    std::vector<glm::quat> rests;
    for (auto* r : rotators) rests.push_back(r->node().localRotation());
    std::vector<K::Slider*> sliders;
    block->getComponentsInChildren(sliders);
    std::vector<K::Pulser*> pulsers;
    block->getComponentsInChildren(pulsers);

    const auto mask = engine::physics::LayerMask::defaultQueries() & ~engine::physics::LayerMask::of(kInteractable);
    Scan out;
    out.dz = dz;
    const int rows = static_cast<int>(std::ceil(length / dz)) + 1;
    out.blocked.assign(static_cast<std::size_t>(rows), Row());
    // Whatever moves blocks every place it passes through: the proof does not rely on timing.
    const int turns = rotators.empty() && sliders.empty() && pulsers.empty() ? 1 : kBladeTurns;
    for (int t = 0; t < turns; ++t) {
      for (std::size_t i = 0; i < rotators.size(); ++i) {
        const K::Rotator& r = *rotators[i];
        const float degrees = 180.0f * static_cast<float>(t) / static_cast<float>(turns);
        r.node().setLocalRotation(rests[i] * glm::angleAxis(glm::radians(degrees), glm::normalize(r.axis)));
      }
      for (K::Slider* slider : sliders) slider->pose(slider->period * static_cast<float>(t) / static_cast<float>(turns));
      for (K::Pulser* pulser : pulsers) pulser->pose(pulser->period * static_cast<float>(t) / static_cast<float>(turns));
      physics.sync();
      for (int k = 0; k < rows; ++k) {
        const float z = static_cast<float>(k) * dz;
        for (int c = 0; c < kCells; ++c) {
          const glm::vec3 at = scene::geometry::radial(static_cast<float>(c)) * ballDistance + glm::vec3(0.0f, 0.0f, z);
          if (physics.world().sphereCast(at, ballRadius + kMargin, glm::vec3(0, 0, 1), 0.0f, mask)) {
            out.blocked[static_cast<std::size_t>(k)].set(static_cast<std::size_t>(c));
            out.lastObstacle = std::max(out.lastObstacle, z);
          }
        }
      }
    }
    scene.destroy(block);
    scene.frame(0.0f);
    return out;
  }

  engine::physics::PhysicsScene physics;
  engine::Scene scene;
};

// For every row from `approachRows` before the block to its end, the angles from which the ball can
// still get through.
std::vector<Row> wayThrough(const Scan& s, int approachRows) {
  std::vector<Row> out(s.blocked.size() + static_cast<std::size_t>(approachRows));
  Row through;
  through.set();  // beyond the last row the tunnel is clear
  for (int k = static_cast<int>(s.blocked.size()) - 1; k >= -approachRows; --k) {
    const Row blocked = k >= 0 ? s.blocked[static_cast<std::size_t>(k)] : Row();
    // One row on, the ball can have turned one degree either way.
    through = (through | rotate(through, 1) | rotate(through, -1)) & ~blocked;
    out[static_cast<std::size_t>(k + approachRows)] = through;
  }
  return out;
}

// The angles from which the ball, entering `approach` metres before the block, cannot get through.
Row stuckEntries(const Scan& s, int approachRows) { return ~wayThrough(s, approachRows).front(); }

std::string angles(const Row& r) {
  std::string out;
  for (int c = 0; c < kCells; ++c)
    if (r.test(static_cast<std::size_t>(c)) && (c == 0 || !r.test(static_cast<std::size_t>(c - 1)))) {
      int e = c;
      while (e + 1 < kCells && r.test(static_cast<std::size_t>(e + 1))) ++e;
      out += std::to_string(c) + (e > c ? ".." + std::to_string(e) : "") + " ";
    }
  return out;
}

struct Scanned {
  std::string name;
  std::size_t section;
  Scan scan;
  float length;
  const engine::Node* prefab;
};

// Every prepared template of the designed level, scanned at its section's speed.
std::vector<Scanned> scanTemplates(const DesignedLevel& designed, ScanBench& bench) {
  std::vector<Scanned> blocks;
  const scene::PlayerSettings& player = designed.parsed.level.player;

  // The slowest the ball runs in each section, relative to how fast it turns: a run starts at half
  // acceleration in the first section, a continue at three quarters anywhere, and the noise can add
  // 2 m/s. Multipliers grow with every section break passed since the run began.
  std::vector<float> metresPerDegree;
  float multiplier = 1.0f;
  for (std::size_t i = 0; i < designed.level->sections.size(); ++i) {
    K::LevelSection* section = designed.level->sections[i];
    if (i > 0 && section->firstBlock)
      if (const auto* b = section->firstBlock->node().getComponentInChildren<K::SectionBreak>(true))
        multiplier = std::min(2.0f, multiplier * b->increaseFactor);
    const float ramp = i <= 1 ? 0.5f : 0.75f;
    const float speed = ramp * multiplier * player.baseSpeed + 2.0f;
    metresPerDegree.push_back(speed / (ramp * multiplier * player.baseSteerSpeed));
  }

  // Scan every prepared template; a block's copies differ from it only by a turn of 45° steps,
  // which turns its way through along with it.
  for (std::size_t i = 0; i < designed.level->sections.size(); ++i) {
    K::LevelSection* section = designed.level->sections[i];
    EXPECT_TRUE(section->prepared()) << section->node().name();
    const float rho = metresPerDegree[i];
    for (const auto& child : section->blockPool->children()) {
      const auto* block = child->getComponent<K::LevelBlock>();
      if (!block) continue;
      blocks.push_back({child->name(), i, bench.scan(*child, block->BlockLength(), rho, player.radius, player.collisionRadius),
                        block->BlockLength(), child.get()});
    }
  }
  return blocks;
}

// Any block may follow any other: the ball arrives at an angle of its own choosing only as far back
// as the shortest clear tail of any block.
float shortestTail(const std::vector<Scanned>& blocks) {
  float tail = std::numeric_limits<float>::max();
  for (const Scanned& b : blocks) tail = std::min(tail, b.length - b.scan.lastObstacle);
  return tail;
}

TEST(Reachability, EveryBlockLetsTheBallThroughAtItsSectionsSpeedFromAnyAngle) {
  DesignedLevel designed;
  ASSERT_TRUE(designed.parsed.ok());
  ScanBench bench;
  const std::vector<Scanned> blocks = scanTemplates(designed, bench);

  for (const Scanned& b : blocks) {
    const float t = b.length - b.scan.lastObstacle;
    EXPECT_GE(t, kMinimumTail) << b.name << " leaves only " << t << " m clear at its end";
  }
  const float tail = shortestTail(blocks);
  RecordProperty("shortestTail", std::to_string(tail));
  int checked = 0;
  for (const Scanned& b : blocks) {
    const int approachRows = static_cast<int>(std::floor(tail / b.scan.dz));
    const Row stuck = stuckEntries(b.scan, approachRows);
    EXPECT_TRUE(stuck.none()) << b.name << " (section " << designed.level->sections[b.section]->node().name()
                              << "): entering at " << angles(stuck) << "degrees the ball cannot get through";
    ++checked;
  }
  EXPECT_GE(checked, 30);
}

TEST(Reachability, EveryCrystalTheLayoutCanLayLeavesAWayThrough) {
  // Crystals go wherever the spawner's layout finds room in a block, at any lane; wherever that is,
  // the ball that takes one must still be able to steer through the rest of the block.
  DesignedLevel designed;
  ASSERT_TRUE(designed.parsed.ok());
  ScanBench bench;
  const std::vector<Scanned> blocks = scanTemplates(designed, bench);
  const int approachRows = 0;
  shop::CrystalLayoutSettings layout;
  layout.radius = designed.parsed.level.player.radius;
  layout.clearance = 0.9f + 1.3f;  // as the game's crystal content sets it
  engine::Random random(17);
  shop::BlockObstacles obstacles;
  std::vector<engine::physics::ColliderComponent*> scratch;
  std::vector<glm::vec3> spots;
  shop::WayThrough way;
  int laid = 0;
  for (const Scanned& b : blocks) {
    if (b.section == 0) continue;  // the menus' tunnel carries none
    const std::vector<Row> through = wayThrough(b.scan, approachRows);
    K::CrystalSpawner::gatherObstacles(*b.prefab, scratch, obstacles);
    for (int trail = 0; trail < 60; ++trail) {
      spots.clear();
      // Now and then the lane of a run's first block: the bottom.
      const auto lane = trail % 10 == 0 ? std::optional<float>(0.0f) : std::nullopt;
      shop::layoutTrail(b.length, obstacles, layout, random, lane, way, spots);
      for (const glm::vec3& p : spots) {
        ++laid;
        const int row = static_cast<int>(std::lround(p.z / b.scan.dz));
        const int cell = static_cast<int>(std::lround(glm::degrees(std::atan2(p.x, -p.y)) + 360.0f)) % kCells;
        if (row >= static_cast<int>(through.size())) continue;
        EXPECT_TRUE(through[static_cast<std::size_t>(row)].test(static_cast<std::size_t>(cell)))
            << b.name << ": a crystal at " << cell << " degrees, z " << p.z << " leaves no way through";
      }
    }
  }
  RecordProperty("crystalsChecked", laid);
  EXPECT_GT(laid, 1000);
}

TEST(Reachability, APulsingObstacleAtItsLowLeavesTheBallsCircleClear) {
  // Sunk into the wall inside and into the pipe outside: never across the ball's path.
  DesignedLevel designed;
  ASSERT_TRUE(designed.parsed.ok());
  ScanBench bench;
  const auto mask = engine::physics::LayerMask::defaultQueries() & ~engine::physics::LayerMask::of(kInteractable);
  const scene::PlayerSettings& player = designed.parsed.level.player;
  int checked = 0;
  for (K::LevelSection* section : designed.level->sections)
    for (const auto& child : section->blockPool->children()) {
      std::vector<K::Pulser*> pulsers;
      child->getComponentsInChildren(pulsers, true);
      if (pulsers.empty()) continue;
      engine::Node* block = bench.scene.instantiate(*child);
      block->setPosition(glm::vec3(0.0f));
      block->getComponentsInChildren(pulsers);
      for (K::Pulser* p : pulsers) {
        EXPECT_NE(p->lowScale, 1.0f);
        p->pose(p->period * (0.5f - p->phase));
      }
      bench.physics.sync();
      const float length = block->getComponent<K::LevelBlock>()->BlockLength();
      // Where it hides: beyond the wall inside, under the pipe's surface outside.
      const scene::TunnelSettings& tunnel = designed.parsed.level.tunnel;
      const bool outside = child->name().ends_with("@outside");
      const float buried = outside ? tunnel.pipeRadius - 1.0f : tunnel.wallRadius + 1.0f;
      int hits = 0, hidden = 0;
      for (float z = 0.0f; z < length; z += 0.5f)
        for (int c = 0; c < kCells; c += 2) {
          const glm::vec3 dir = scene::geometry::radial(static_cast<float>(c));
          const glm::vec3 along(0.0f, 0.0f, z);
          if (bench.physics.world().sphereCast(dir * player.radius + along, player.collisionRadius, glm::vec3(0, 0, 1), 0.0f, mask))
            ++hits;
          if (bench.physics.world().sphereCast(dir * buried + along, 0.3f, glm::vec3(0, 0, 1), 0.0f, mask)) ++hidden;
        }
      EXPECT_EQ(hits, 0) << child->name() << " still stands in the ball's way at the low of its pulse";
      EXPECT_GT(hidden, 0) << child->name() << " should sink into its surface, not away from it";
      bench.scene.destroy(block);
      bench.scene.frame(0.0f);
      ++checked;
    }
  EXPECT_GE(checked, 3);
}

TEST(Reachability, TheProofFindsABlockWithNoWayThrough) {
  // A ring with an opening narrower than the ball, on the real geometry code.
  ScanBench bench;
  engine::Node* holder = bench.scene.createNode("Holder");
  holder->setActive(false);
  engine::Node* block = bench.scene.createNode("Closed", holder);
  auto* c = block->addComponent<engine::physics::ColliderComponent>();
  for (const auto& box : scene::geometry::arcBoxes(3.0f, 357.0f, 6.0f, 8.5f, 20.0f, 23.0f, 15.0f))
    c->addBox(box.halfExtents, box.center, box.rotation);
  const Scan s = bench.scan(*block, 40.0f, 0.8f, 8.0f, 0.5f);
  EXPECT_TRUE(stuckEntries(s, 12).all());
  // And one wide enough passes from anywhere given room to turn.
  engine::Node* open = bench.scene.createNode("Open", holder);
  auto* o = open->addComponent<engine::physics::ColliderComponent>();
  for (const auto& box : scene::geometry::arcBoxes(60.0f, 300.0f, 6.0f, 8.5f, 100.0f, 103.0f, 15.0f))
    o->addBox(box.halfExtents, box.center, box.rotation);
  EXPECT_TRUE(stuckEntries(bench.scan(*open, 110.0f, 0.8f, 8.0f, 0.5f), 12).none());
  // The same ring close to the block's start leaves no time to turn from the far side.
  engine::Node* early = bench.scene.createNode("Early", holder);
  auto* e = early->addComponent<engine::physics::ColliderComponent>();
  for (const auto& box : scene::geometry::arcBoxes(60.0f, 300.0f, 6.0f, 8.5f, 10.0f, 13.0f, 15.0f))
    e->addBox(box.halfExtents, box.center, box.rotation);
  const Row stuck = stuckEntries(bench.scan(*early, 20.0f, 0.8f, 8.0f, 0.5f), 0);
  EXPECT_TRUE(stuck.test(180));
  EXPECT_FALSE(stuck.test(0));
}

}  // namespace
}  // namespace tunnel_test
