#pragma once
// The autoplay bot: the attract mode, the soak test and the benchmark load. It reads the tunnel
// ahead only through sphere casts of the physics world (never the level data), steers through the
// "Horizontal" axis as a player would, and drives whole runs: it starts them, continues after a
// crash while continues last, and gives up otherwise.
#include <glm/glm.hpp>

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/physics/collision_layers.h"

namespace engine::physics {
class PhysicsWorld;
}

namespace Varnel::Kestrune {

// How the bot starts, continues and ends runs: through the game's own commands.
class AutoplayRuns {
 public:
  virtual ~AutoplayRuns() = default;
  virtual void StartRun() = 0;
  // Continues the crashed run; false when no continue is left.
  virtual bool ContinueRun() = 0;
  virtual void GiveUp() = 0;
};

// Reads how far the tunnel is clear ahead at evenly spaced angles of the player's root, a few casts
// per frame. Readings are kept as distances along the tunnel, so they stay true as it slides, and
// the nearest obstacle seen at an angle is remembered until passed: a spinning blade caught at
// different turns adds up to the disc it sweeps.
struct ScanSettings {
  int angles = 36;
  float range = 90.0f;   // metres ahead
  float margin = 0.25f;  // added to the ball's radius
  int castsPerFrame = 6;
};

class TunnelScanner {
 public:
  using Settings = ScanSettings;
  TunnelScanner() : TunnelScanner(ScanSettings{}) {}
  explicit TunnelScanner(Settings settings);
  void reset();
  // Casts the next few angles from the ball's place for each root angle. `ballLocal` is the ball's
  // position in the root's frame; `distance` is the distance travelled along the tunnel.
  void scan(const engine::physics::PhysicsWorld& world, engine::physics::LayerMask mask, const glm::vec3& ballLocal,
            float ballRadius, float distance);
  // Metres clear ahead of the ball at angle index i (negative: blocked where the ball is).
  [[nodiscard]] float clearAhead(int index, float distance) const;
  // Copies every angle's clear distance into `out` (size angles()).
  void clearAhead(float distance, std::span<float> out) const;
  [[nodiscard]] int angles() const { return settings_.angles; }
  [[nodiscard]] float angleStep() const { return 360.0f / static_cast<float>(settings_.angles); }
  [[nodiscard]] const Settings& settings() const { return settings_; }

 private:
  Settings settings_;
  std::vector<float> clearUntil_;  // distance along the tunnel of the first obstacle at each angle
  std::vector<char> hit_;          // whether that reading met an obstacle or only the scan's range
  int next_ = 0;
  bool full_ = true;  // the next scan covers every angle
};

// Chooses where to steer from the clear distances at each angle. Pure, so it can be tested on
// made-up tunnels.
class SteeringPlanner {
 public:
  struct Plan {
    float targetAngle = 0.0f;  // root angle, degrees, continuous with the ball's angle
    bool safe = false;         // a path that passes every obstacle exists
  };
  // `clear[i]` is metres clear at root angle i × step; `metresPerDegree` is how far the tunnel
  // slides while the root turns one degree at full input.
  [[nodiscard]] Plan choose(std::span<const float> clear, float step, float ballAngle, float metresPerDegree,
                            float safety, const Plan* previous) const;
};

class Autoplay : public engine::ComponentOf<Autoplay> {
 public:
  // Scene values.
  ScanSettings scan;
  float safety = 3.0f;        // metres kept from the first obstacle at any angle on the path
  float reaction = 0.1f;      // seconds to close the gap to the target angle
  float menuWait = 1.0f;      // seconds in the menus or on the run-over screen before starting
  float crashWait = 2.0f;     // seconds after a crash before deciding (the continue screen shows)
  std::shared_ptr<AutoplayRuns> runs;

  // What the bot did, for the console and the benchmarks.
  int runsStarted = 0;
  int crashes = 0;
  int continues = 0;
  int giveUps = 0;
  [[nodiscard]] float steer() const { return steer_; }
  [[nodiscard]] float targetAngle() const { return plan_.targetAngle; }

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  // Before the player samples its input.
  [[nodiscard]] int executionOrder() const override { return engine::order::kGame + 10; }
  [[nodiscard]] std::string_view typeName() const override { return "Autoplay"; }

 private:
  enum class Phase { Idle, Starting, Playing, Crashed, GaveUp };
  void drive();
  void steerBall();
  void setSteer(float value);

  Phase phase_ = Phase::Idle;
  float waitUntil_ = 0.0f;
  float lastDistance_ = 0.0f;
  bool lastInside_ = true;
  float steer_ = 0.0f;
  SteeringPlanner::Plan plan_;
  bool havePlan_ = false;
  TunnelScanner scanner_;
  std::vector<float> clear_;
  engine::physics::PhysicsWorld* physics_ = nullptr;
  engine::physics::LayerMask mask_ = engine::physics::LayerMask::defaultQueries();
};

// The root's turn about the tunnel axis, degrees in [0, 360).
[[nodiscard]] float rootAngle(const glm::quat& rotation);

}  // namespace Varnel::Kestrune
