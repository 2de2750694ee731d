#pragma once
// Where crystals go in a block of the run's tunnel: now and then a short trail along the ball's
// path, kept clear of everything the block can crash into. Pure geometry in the block's own
// frame (z along the block from its origin, angles around the axis: 0 at the bottom, growing
// towards +x, the way the player's root turns).
#include <glm/glm.hpp>

#include <bitset>
#include <optional>
#include <vector>

namespace engine {
class Random;
}

namespace shop {

struct CrystalLayoutSettings {
  // Mean run distance from one trail to the next at the run's starting speed; each block gets one
  // with the chance of its length over this (the run's first block always does). Faster sections
  // are harder and carry more: see `harderBonus`. With the bot that seeks crystals that is about 8
  // by 500 m, so a beginner's 500 m runs afford the cheapest ball (50) in six to ten, and some 25
  // by 2 km (bench/crystals prints the figures).
  float trailEvery = 210.0f;
  // How much more often trails come per unit of speed multiplier above 1, and at most.
  float harderBonus = 6.0f;
  float harderMost = 2.5f;
  int trailLength = 4;       // crystals in a full trail
  int openingTrailLength = 5;  // the run's first trail: a player who only holds on still earns some
  float spacing = 6.0f;      // metres between crystals along z
  // Degrees the trail may turn from one crystal to the next: a third of what full steering turns
  // over the spacing, so following it takes a calm hand.
  float maxDrift = 3.0f;
  float radius = 8.0f;       // from the axis: where the ball's centre runs, inside and outside
  float clearance = 2.2f;    // free room around each crystal: its size, the ball and a margin
  // A beginner steering calmly: metres the tunnel slides while the ball turns one degree at half
  // input (full steering turns a degree about every 0.75 m, at any speed). A crystal goes only where
  // a ball turning this gently can still get through the rest of the block after taking it.
  float calmMetresPerDegree = 1.5f;
  float ballClearance = 0.8f;  // the ball's radius and a margin, for that way through
  float endMargin = 3.0f;    // kept free at both ends of the block
  int attempts = 24;         // lanes tried before the block goes without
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

// Whether a crystal at `p` keeps `clearance` from `box`.
[[nodiscard]] bool isClearOf(const glm::vec3& p, float clearance, const BlockedBox& box);
// Whether a crystal at `p` keeps `clearance` from every obstacle.
[[nodiscard]] bool isClear(const glm::vec3& p, float clearance, const BlockObstacles& obstacles);

// Where in a block the ball can still get through from: rows `calmMetresPerDegree` apart along z,
// whole degrees around; a cell passes when the ball there clears every obstacle and can turn, a
// degree a row at most, onto a cell of the next row that passes, up to the block's end. Rows are
// worked out from the end back as far as a question reaches. Keeps its rows and its copy of the
// obstacles between blocks, so laying crystals allocates nothing once the busiest block was seen.
class WayThrough {
 public:
  static constexpr int kCells = 360;
  using Row = std::bitset<kCells>;

  void compute(float blockLength, const BlockObstacles& obstacles, const CrystalLayoutSettings& settings);
  // Whether a ball at `p` (in the block's frame, on the ball's circle) can still get through.
  [[nodiscard]] bool canPass(const glm::vec3& p) const;
  // Works out every row now, so later questions cost only a look-up.
  void completeRows() const { extendTo(0); }
  // Whether compute() was last given these settings (only the ones it reads).
  [[nodiscard]] bool computedWith(const CrystalLayoutSettings& settings) const;

  // The cells `reach` either side of `centre` (or every one, `whole`).
  struct Span {
    int centre = 0;
    int reach = 0;
    bool whole = false;
    std::size_t first = 0;  // its cells' distances start here in across_
  };

 private:
  static Span spanOf(const BlockedBox& box, float radius, float clearance);
  // Works out the rows from the last one not yet known down to `k`.
  void extendTo(int k) const;

  BlockObstacles obstacles_;
  std::vector<Span> spans_;
  std::vector<float> across_;
  float radius_ = 8.0f;
  float clearance_ = 0.8f;
  int used_ = 0;
  float dz_ = 1.0f;
  // Rows [lowest_, used_) are known; through_ is the lowest of them.
  mutable std::vector<Row> rows_;
  mutable Row through_;
  mutable int lowest_ = 0;
};

// The chance that a block of `blockLength` metres carries a trail when the run goes at
// `speedMultiplier` times its starting speed.
[[nodiscard]] float trailChance(float blockLength, float speedMultiplier, const CrystalLayoutSettings& settings);

// Appends to `out` one trail whose every crystal is clear and leaves a way through, or nothing when no lane
// tried was; `lane`, when given, is the angle the first crystal sits at (otherwise any). Returns
// whether it laid one.
// `way` is worked out here for the block.
bool layoutTrail(float blockLength, const BlockObstacles& obstacles, const CrystalLayoutSettings& settings,
                 engine::Random& random, std::optional<float> lane, WayThrough& way, std::vector<glm::vec3>& out);
// The same with `way` already worked out for this block and these obstacles and settings: the
// same draws, the same trail.
bool layoutTrailThrough(float blockLength, const BlockObstacles& obstacles, const CrystalLayoutSettings& settings,
                        engine::Random& random, std::optional<float> lane, const WayThrough& way,
                        std::vector<glm::vec3>& out);

// Whether a block gets a trail, drawn with the chance `trailChance` gives (one draw).
[[nodiscard]] bool drawsTrail(float blockLength, const CrystalLayoutSettings& settings, engine::Random& random,
                              float speedMultiplier = 1.0f);

// Appends to `out` the crystals of one block (none most of the time): drawsTrail, then layoutTrail.
void layoutCrystals(float blockLength, const BlockObstacles& obstacles, const CrystalLayoutSettings& settings,
                    engine::Random& random, WayThrough& way, std::vector<glm::vec3>& out, float speedMultiplier = 1.0f);

}  // namespace shop
