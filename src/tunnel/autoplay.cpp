/*
 * Plays run after run without a player. Each Update first lets drive() follow the game state,
 * starting, continuing or giving up runs, and while its phase is Playing steerBall() sets the
 * "Horizontal" axis. There TunnelScanner measures the clear way at each angle, SteeringPlanner
 * picks a target from it and the angle error becomes the input. Scanner readings and the last plan
 * live on between frames, so both are dropped when a run begins or the course jumps.
 */
#include "tunnel/autoplay.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/game_manager.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics/physics_world.h"
#include "tunnel/level_manager.h"
#include "tunnel/player_control.h"

namespace Varnel::Kestrune {
namespace {

// An obstacle this far behind the ball has been passed at its angle.
constexpr float kPassedBehind = 4.0f;
// Bonus for keeping the current target, so the bot does not dither between near-equal gaps.
constexpr float kHoldBonus = 6.0f;
// Cost of each metre of travel spent turning, against metres of clear tunnel gained.
constexpr float kTravelCost = 0.25f;

// In C++ % keeps the sign of the left side: for n = 36, −1 stays −1 and becomes 35 with the
// addition; the second % folds 36 and above back.
int wrapIndex(int i, int n) { return ((i % n) + n) % n; }

}  // namespace

float rootAngle(const glm::quat& rotation) {
  // For a turn about z alone, z and w are the sine and cosine of half the angle. A turn of −90
  // degrees comes back as 270.
  float degrees = glm::degrees(2.0f * std::atan2(rotation.z, rotation.w));
  degrees = std::fmod(degrees, 360.0f);
  return degrees < 0.0f ? degrees + 360.0f : degrees;
}

// --- TunnelScanner ---------------------------------------------------------------------------

TunnelScanner::TunnelScanner(Settings settings) : settings_(settings) {
  settings_.angles = std::max(settings_.angles, 4);
  settings_.castsPerFrame = std::clamp(settings_.castsPerFrame, 1, settings_.angles);
  reset();
}

void TunnelScanner::reset() {
  clearUntil_.assign(static_cast<std::size_t>(settings_.angles), -std::numeric_limits<float>::infinity());
  hit_.assign(static_cast<std::size_t>(settings_.angles), 0);
  next_ = 0;
  full_ = true;
}

void TunnelScanner::scan(const engine::physics::PhysicsWorld& world, engine::physics::LayerMask mask,
                         const glm::vec3& ballLocal, float ballRadius, float distance) {
  // The first scan after a reset reads every angle; later ones go on from next_, so 36 angles at 6
  // casts take 6 frames for a round.
  const int casts = full_ ? settings_.angles : settings_.castsPerFrame;
  full_ = false;
  const float radius = ballRadius + settings_.margin;
  for (int c = 0; c < casts; ++c) {
    const int i = next_;
    next_ = (next_ + 1) % settings_.angles;
    const glm::quat turn = glm::angleAxis(glm::radians(angleStep() * static_cast<float>(i)), glm::vec3(0, 0, 1));
    glm::vec3 origin = turn * ballLocal;
    // From one radius behind the ball, so an obstacle beside it now counts as blocking.
    origin.z = -ballRadius;
    const auto hit = world.sphereCast(origin, radius, glm::vec3(0.0f, 0.0f, 1.0f), settings_.range, mask);
    // Kept as a distance along the run, so readings of different frames compare: at 100 with
    // radius 0.5, a hit 20 ahead is stored as 119.5.
    const float reading = distance - ballRadius + (hit ? hit->distance : settings_.range);
    const auto k = static_cast<std::size_t>(i);
    const bool passed = clearUntil_[k] < distance - kPassedBehind;
    // A nearer reading replaces the stored one, but a farther one must wait until the stored
    // obstacle is passed: one at 119.5 holds until the distance is beyond 123.5. A reading without
    // a hit is only the end of the range, so it is replaced at once.
    if (!hit_[k] || passed || reading < clearUntil_[k]) {
      clearUntil_[k] = reading;
      hit_[k] = hit ? 1 : 0;
    }
  }
}

float TunnelScanner::clearAhead(int index, float distance) const {
  return clearUntil_[static_cast<std::size_t>(wrapIndex(index, settings_.angles))] - distance;
}

void TunnelScanner::clearAhead(float distance, std::span<float> out) const {
  for (int i = 0; i < settings_.angles && i < static_cast<int>(out.size()); ++i)
    out[static_cast<std::size_t>(i)] = clearUntil_[static_cast<std::size_t>(i)] - distance;
}

// --- SteeringPlanner -------------------------------------------------------------------------

SteeringPlanner::Plan SteeringPlanner::choose(std::span<const float> clear, float step, float ballAngle,
                                              float metresPerDegree, float safety, const Plan* previous) const {
  const int n = static_cast<int>(clear.size());
  Plan best;
  best.targetAngle = ballAngle;
  if (n == 0) return best;
  // Cells are wrapped for lookup but the angle is not, so a target keeps its direction: with
  // 10-degree steps, cell 38 reads entry 2 of 36 yet means 380, 25 degrees on from 355.
  const int ballCell = static_cast<int>(std::lround(ballAngle / step));
  const int previousCell = previous ? wrapIndex(static_cast<int>(std::lround(previous->targetAngle / step)), n) : -1;

  float bestSafeValue = -std::numeric_limits<float>::infinity();
  float bestUnsafeMargin = -std::numeric_limits<float>::infinity();
  for (int dir : {1, -1}) {
    float worstMargin = std::numeric_limits<float>::infinity();
    for (int k = 0; k <= n / 2; ++k) {
      if (dir < 0 && k == 0) continue;  // the ball's own cell was scored going the other way
      const int cell = ballCell + dir * k;
      const float angle = static_cast<float>(cell) * step;
      const float travel = std::abs(angle - ballAngle) * metresPerDegree;
      const float c = clear[static_cast<std::size_t>(wrapIndex(cell, n))];
      // The smallest margin met so far in this direction counts, so a cell behind a blocked one is
      // not scored as reachable. With 30 clear, 10 of travel and a safety of 5 the margin is 15.
      worstMargin = std::min(worstMargin, c - travel - safety);
      if (worstMargin >= 0.0f) {
        // 40 clear after 20 of travel is worth 35, so 36 clear with no travel beats it.
        float value = c - kTravelCost * travel;
        if (wrapIndex(cell, n) == previousCell) value += kHoldBonus;
        if (value > bestSafeValue) {
          bestSafeValue = value;
          best = {angle, true};
        }
      } else if (bestSafeValue == -std::numeric_limits<float>::infinity() && worstMargin > bestUnsafeMargin) {
        // A fallback until some cell keeps its margin: the least negative one is taken. The first
        // cell that does keep it replaces this, as bestSafeValue is still minus infinity.
        bestUnsafeMargin = worstMargin;
        best = {angle, false};
      }
    }
  }
  return best;
}

// --- Autoplay --------------------------------------------------------------------------------

void Autoplay::Start() {
  scanner_ = TunnelScanner(scan);
  clear_.assign(static_cast<std::size_t>(scanner_.angles()), 0.0f);
  physics_ = scene().service<engine::physics::PhysicsWorld>();
  if (physics_)
    if (const auto layer = physics_->layers().find("Interactable"))
      mask_ = engine::physics::LayerMask::defaultQueries() & ~engine::physics::LayerMask::of(*layer);
}

void Autoplay::OnDestroy() { scene().input().clearAxis("Horizontal"); }

void Autoplay::setSteer(float value) {
  steer_ = value;
  scene().input().setAxis("Horizontal", value);
}

void Autoplay::Update() {
  drive();
  if (phase_ == Phase::Playing) steerBall();
  else setSteer(0.0f);
}

void Autoplay::drive() {
  const float now = time().unscaledTime;
  switch (GameManager::CurrentState()) {
    case GameState::InMenus:
      // Starting is left out, because the state may still read InMenus after StartRun; the attempt
      // has menuWait to take effect.
      if (phase_ != Phase::Idle && phase_ != Phase::Starting) {
        phase_ = Phase::Idle;
        waitUntil_ = now + menuWait;
      }
      if (phase_ == Phase::Idle && now >= waitUntil_ && runs) {
        phase_ = Phase::Starting;
        waitUntil_ = now + menuWait;
        ++runsStarted;
        runs->StartRun();
      } else if (phase_ == Phase::Starting && now >= waitUntil_) {
        phase_ = Phase::Idle;  // the start did not take; try again
      }
      break;
    case GameState::Playing:
      if (phase_ != Phase::Playing) {
        phase_ = Phase::Playing;
        havePlan_ = false;
        scanner_.reset();
      }
      break;
    case GameState::Dead:
      if (phase_ == Phase::Playing) {
        phase_ = Phase::Crashed;
        ++crashes;
        waitUntil_ = now + crashWait;
      } else if (phase_ == Phase::Crashed && now >= waitUntil_ && runs) {
        if (runs->ContinueRun()) {
          ++continues;
          phase_ = Phase::Starting;
        } else {
          runs->GiveUp();
          ++giveUps;
          phase_ = Phase::GaveUp;
        }
        waitUntil_ = now + menuWait;
      } else if ((phase_ == Phase::GaveUp || phase_ == Phase::Starting || phase_ == Phase::Idle) &&
                 now >= waitUntil_ && runs) {
        // Still on the run-over screen: start the next run from there.
        phase_ = Phase::Starting;
        waitUntil_ = now + menuWait;
        ++runsStarted;
        runs->StartRun();
      }
      break;
    case GameState::Paused: break;
  }
}

void Autoplay::steerBall() {
  const LevelManager* level = GameManager::LevelManager();
  const PlayerControl* player = GameManager::Player();
  if (!level || !player || !player->root || !physics_) {
    setSteer(0.0f);
    return;
  }
  const float distance = level->zOffset;
  // Stored readings are run distances, so they mean nothing once the distance falls back by over 1
  // or the ball changes sides of the tunnel wall.
  if (distance < lastDistance_ - 1.0f || player->insideTunnel != lastInside_) {
    scanner_.reset();
    havePlan_ = false;
  }
  lastDistance_ = distance;
  lastInside_ = player->insideTunnel;

  scanner_.scan(*physics_, mask_, player->node().localPosition(), player->collisionRadius, distance);
  scanner_.clearAhead(distance, clear_);
  const float turnRate = player->SteerSpeed();
  if (turnRate <= 0.0f) {
    setSteer(0.0f);
    return;
  }
  const float ball = rootAngle(player->root->localRotation());
  // At speed 20 and 100 degrees a second, each degree of turning costs 0.2 of travel.
  const float metresPerDegree = std::max(player->Speed(), 0.0f) / turnRate;
  plan_ = SteeringPlanner().choose(clear_, scanner_.angleStep(), ball, metresPerDegree, safety,
                                   havePlan_ ? &plan_ : nullptr);
  havePlan_ = true;
  // Full input until the error is down to the degrees turned in `reaction` seconds, then in
  // proportion: at 100 degrees a second and a reaction of 0.2, an error of 10 gives 0.5.
  float input = std::clamp((plan_.targetAngle - ball) / (turnRate * reaction), -1.0f, 1.0f);
  if (!player->insideTunnel) input = -input;
  setSteer(input);
}

}  // namespace Varnel::Kestrune
