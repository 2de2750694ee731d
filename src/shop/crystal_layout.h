#pragma once
// Where crystals go in a block of the run's tunnel: now and then a short trail along the ball's
// path, kept clear of everything the block can crash into. Pure geometry in the block's own
// frame (z along the block from its origin, angles around the axis: 0 at the bottom, growing
// towards +x, the way the player's root turns).
#include <glm/glm.hpp>

#include <span>
#include <vector>

namespace engine {
class Random;
}

namespace shop {

struct CrystalLayoutSettings {
  // Mean run distance from one trail to the next; each block gets one with the chance of its
  // length over this. With full trails that is 16 crystals a kilometre: a player who takes most
  // of them in runs of a couple of kilometres affords the cheapest ball (50) in two or three.
  float trailEvery = 250.0f;
  int trailLength = 4;       // crystals in a full trail
  float spacing = 6.0f;      // metres between crystals along z
  float maxDrift = 8.0f;     // degrees the trail may turn from one crystal to the next
  float radius = 8.0f;       // from the axis: where the ball's centre runs, inside and outside
  float clearance = 2.2f;    // free room around each crystal: its size, the ball and a margin
  float endMargin = 3.0f;    // kept free at both ends of the block
  int attempts = 8;          // lanes tried before the block goes without
};

// Room the ball cannot pass, in the block's frame.
struct BlockedBox {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
};
// A stretch of the block where something sweeps round the whole section (a turning blade).
struct BlockedBand {
  float z0 = 0.0f;
  float z1 = 0.0f;
};

struct BlockObstacles {
  std::vector<BlockedBox> boxes;
  std::vector<BlockedBand> bands;
  void clear() {
    boxes.clear();
    bands.clear();
  }
};

// The point `radius` from the axis at `degrees`, `z` along the block.
[[nodiscard]] glm::vec3 crystalPoint(float degrees, float radius, float z);

// Whether a crystal at `p` keeps `clearance` from every obstacle.
[[nodiscard]] bool isClear(const glm::vec3& p, float clearance, const BlockObstacles& obstacles);

// Appends to `out` the crystals of one block of `blockLength` metres (none most of the time):
// one trail whose every crystal is clear, or nothing when no lane tried was.
void layoutCrystals(float blockLength, const BlockObstacles& obstacles, const CrystalLayoutSettings& settings,
                    engine::Random& random, std::vector<glm::vec3>& out);

}  // namespace shop
