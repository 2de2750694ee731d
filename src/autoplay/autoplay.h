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

#include "autoplay/steering_planner.h"
#include "platform/core/component.h"
#include "platform/physics/collision_layers.h"

namespace engine::physics {
class PhysicsScene;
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
  // Leaves the pause screen (the window lost focus, or someone pressed pause).
  virtual void Resume() = 0;
};

struct ScanSettings {
  // 5° apart (a divisor of 360): with the margin, neighbouring casts overlap well at the ball's
  // radius, so nothing as wide as the ball slips between them, and little room is lost between them.
  int angles = 72;
  float range = 120.0f;   // metres ahead: enough to turn half way round at full speed
  float margin = 0.25f;   // added to the ball's radius
  int castsPerFrame = 6;  // angles just passed first, then a moving one, then the stalest clear ones
};

// Reads how far the tunnel is clear ahead at evenly spaced angles of the player's root, a few casts
// per frame. Readings are kept as distances along the tunnel, so they stay true as it slides:
// - an angle with an obstacle ahead needs no cast until the ball has passed it (then it is read
//   again first);
// - an angle clear so far is swept on only over the stretch that has come into range since, from
//   where its last sweep ended, unless new colliders were placed nearer (then from there);
// - something moving (a spinning blade) is read again and again, and blocks a little all round,
//   as it will be somewhere near when the ball gets there.
class TunnelScanner {
 public:
  using Settings = ScanSettings;
  TunnelScanner() : TunnelScanner(ScanSettings{}) {}
  explicit TunnelScanner(Settings settings);
  void reset();
  // New colliders reach down to `distance` along the tunnel: clear readings end there.
  void placedFrom(float distance);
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
  [[nodiscard]] int castsLastScan() const { return static_cast<int>(order_.size()); }

 private:
  // What ends a reading: nothing within range, a still obstacle, a moving one, or the room kept
  // round a moving one (released only once passed).
  enum : char { kClear = 0, kStill = 1, kMoving = 2, kNearMoving = 3 };
  void cast(const engine::physics::PhysicsWorld& world, engine::physics::LayerMask mask, const glm::vec3& ballLocal,
            float ballRadius, float distance, int index);

  Settings settings_;
  std::vector<float> clearUntil_;  // distance along the tunnel of the first obstacle, or of the end of the sweep
  std::vector<char> kind_;         // what ends the reading
  std::vector<int> order_;         // scratch: the angles to cast this frame
  int nextMoving_ = 0;
  int unread_ = 0;  // angles not read since the last reset
};

// Something the bot may chase besides staying alive (crystals): given the plan and the readings it
// was made from, it may move the plan's target.
class AutoplayGoal {
 public:
  virtual ~AutoplayGoal() = default;
  // `clear` as the planner had it (root angles i × 360 / size); `ballAngle` the root's angle now.
  virtual void refine(SteeringPlanner::Plan& plan, std::span<const float> clear, float ballAngle,
                      float metresPerDegree) = 0;
};

class Autoplay : public engine::ComponentOf<Autoplay> {
 public:
  // Scene values.
  ScanSettings scan;
  float safety = 1.0f;        // metres kept from obstacles beyond what the player's probe reaches
  float reaction = 0.1f;      // seconds to close the gap to the target angle
  int planEvery = 2;          // frames between plans; the steering follows the last plan in between
  float menuWait = 1.0f;      // seconds in the menus or on the run-over screen before starting
  float startTimeout = 4.0f;  // seconds a start may take (host answer, fade) before trying again
  float crashWait = 2.0f;     // seconds after a crash before deciding (the continue screen shows)
  std::shared_ptr<AutoplayRuns> runs;
  std::shared_ptr<AutoplayGoal> goal;  // none: the bot only stays alive

  // What the bot did, for the console and the benchmarks.
  int runsStarted = 0;
  int crashes = 0;
  int continues = 0;
  int giveUps = 0;
  long plans = 0;  // steering plans made
  [[nodiscard]] float steer() const { return steer_; }
  [[nodiscard]] float targetAngle() const { return plan_.targetAngle; }
  // Metres clear ahead at scan angle `index`, as the bot last saw it.
  [[nodiscard]] float clearAt(int index) const { return clear_.empty() ? 0.0f : clear_[static_cast<std::size_t>(index % static_cast<int>(clear_.size()))]; }

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  // Before the player samples its input.
  [[nodiscard]] int executionOrder() const override { return engine::order::of("Autoplay"); }
  [[nodiscard]] std::string_view typeName() const override { return "Autoplay"; }

 private:
  enum class Phase { Idle, Starting, Playing, Crashed, GaveUp, Paused };
  void drive();
  void steerBall();
  void setSteer(float value);

  Phase phase_ = Phase::Idle;
  float waitUntil_ = 0.0f;
  float lastDistance_ = 0.0f;
  bool lastInside_ = true;
  int framesToPlan_ = 0;
  float steer_ = 0.0f;
  SteeringPlanner::Plan plan_;
  SteeringPlanner planner_;
  TunnelScanner scanner_;
  std::vector<float> clear_;
  engine::physics::PhysicsWorld* physics_ = nullptr;
  engine::physics::PhysicsScene* physicsScene_ = nullptr;
  engine::physics::LayerMask mask_ = engine::physics::LayerMask::defaultQueries();
};

// The root's turn about the tunnel axis, degrees in [0, 360).
[[nodiscard]] float rootAngle(const glm::quat& rotation);

}  // namespace Varnel::Kestrune
