#include "autoplay/autoplay.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/game_manager.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics/physics_world.h"
#include "platform/physics_scene/collider_component.h"
#include "platform/physics_scene/physics_scene.h"
#include "tunnel/level_manager.h"
#include "tunnel/player_control.h"

namespace Varnel::Kestrune {
namespace {

int wrapIndex(int i, int n) { return ((i % n) + n) % n; }

// Something that moves with its node (a spinning blade) is met where it is when cast at, but may be
// anywhere near by the time the ball gets there: it blocks this far around, and this much nearer.
constexpr float kMovingReachDegrees = 20.0f;
constexpr float kMovingReachMetres = 2.5f;

// Angles read per frame after a reset, and how far an angle not read yet is taken to be clear.
constexpr int kFirstReadPerFrame = 18;
constexpr float kUnreadClear = 15.0f;

// How far the tunnel may slide between a collider's placement and the bot's next look.
constexpr float kPlacementSlack = 5.0f;

bool isMoving(const engine::physics::SphereReach& hit) {
  const auto* collider = dynamic_cast<const engine::physics::ColliderComponent*>(hit.owner);
  return collider && collider->moving;
}

}  // namespace

float rootAngle(const glm::quat& rotation) {
  float degrees = glm::degrees(2.0f * std::atan2(rotation.z, rotation.w));
  degrees = std::fmod(degrees, 360.0f);
  return degrees < 0.0f ? degrees + 360.0f : degrees;
}

// --- TunnelScanner ---------------------------------------------------------------------------

TunnelScanner::TunnelScanner(Settings settings) : settings_(settings) {
  settings_.angles = std::max(settings_.angles, 4);
  settings_.castsPerFrame = std::clamp(settings_.castsPerFrame, 1, settings_.angles);
  order_.reserve(static_cast<std::size_t>(settings_.angles));
  reset();
}

void TunnelScanner::reset() {
  clearUntil_.assign(static_cast<std::size_t>(settings_.angles), -std::numeric_limits<float>::infinity());
  kind_.assign(static_cast<std::size_t>(settings_.angles), kClear);
  nextMoving_ = 0;
  unread_ = settings_.angles;
}

void TunnelScanner::placedFrom(float distance) {
  for (int i = 0; i < settings_.angles; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (kind_[k] == kClear) clearUntil_[k] = std::min(clearUntil_[k], distance);
  }
}

void TunnelScanner::scan(const engine::physics::PhysicsWorld& world, engine::physics::LayerMask mask,
                         const glm::vec3& ballLocal, float ballRadius, float distance) {
  const int n = settings_.angles;
  order_.clear();
  if (unread_ > 0) {
    // After a reset the angles are read a quarter at a time, so no frame pays for them all.
    for (int i = 0; i < n && static_cast<int>(order_.size()) < kFirstReadPerFrame; ++i)
      if (clearUntil_[static_cast<std::size_t>(i)] == -std::numeric_limits<float>::infinity()) order_.push_back(i);
    unread_ -= static_cast<int>(order_.size());
  } else {
    const int budget = settings_.castsPerFrame;
    // A cast starts one radius behind the ball: an obstacle whose face is further behind than that
    // and that still overlaps would be met at once, so a reading beyond it means it was passed.
    const float passedBefore = distance - ballRadius;
    auto passed = [&](int i) {
      const auto k = static_cast<std::size_t>(i);
      return kind_[k] != kClear && clearUntil_[k] < passedBefore;
    };
    for (int i = 0; i < n && static_cast<int>(order_.size()) < budget; ++i)
      if (passed(i)) order_.push_back(i);
    // One moving obstacle ahead, in turn.
    for (int j = 0; j < n && static_cast<int>(order_.size()) < budget; ++j) {
      const int i = (nextMoving_ + j) % n;
      if (kind_[static_cast<std::size_t>(i)] == kMoving && !passed(i)) {
        order_.push_back(i);
        nextMoving_ = (i + 1) % n;
        break;
      }
    }
    // Then the clear angles whose sweep has fallen furthest behind the range, stalest first (the
    // lower angle first among equals): the few smallest, kept in order in one pass.
    const std::size_t before = order_.size();
    const std::size_t wanted = static_cast<std::size_t>(budget) - before;
    for (int i = 0; i < n && wanted > 0; ++i) {
      const auto k = static_cast<std::size_t>(i);
      // (The angles picked above are not clear ones.)
      if (kind_[k] != kClear) continue;
      const float until = clearUntil_[k];
      const std::size_t kept = order_.size() - before;
      if (kept == wanted && !(until < clearUntil_[static_cast<std::size_t>(order_.back())])) continue;
      if (kept == wanted) order_.pop_back();
      // After every kept angle as stale or staler.
      auto at = order_.end();
      while (at != order_.begin() + static_cast<std::ptrdiff_t>(before) &&
             until < clearUntil_[static_cast<std::size_t>(*(at - 1))])
        --at;
      order_.insert(at, i);
    }
  }
  for (const int i : order_) cast(world, mask, ballLocal, ballRadius, distance, i);
}

void TunnelScanner::cast(const engine::physics::PhysicsWorld& world, engine::physics::LayerMask mask,
                         const glm::vec3& ballLocal, float ballRadius, float distance, int i) {
  const auto k = static_cast<std::size_t>(i);
  const float radius = ballRadius + settings_.margin;
  // Readings are where the widened ball's centre would touch, relative to the ball's centre now.
  const float end = settings_.range - ballRadius;
  // From one radius behind the ball, so an obstacle beside it now counts as blocking; a clear angle
  // from a little before where its last sweep ended.
  float from = -ballRadius;
  if (kind_[k] == kClear) from = std::clamp(clearUntil_[k] - distance - 1.0f, -ballRadius, end);
  const glm::quat turn = glm::angleAxis(glm::radians(angleStep() * static_cast<float>(i)), glm::vec3(0, 0, 1));
  glm::vec3 origin = turn * ballLocal;
  origin.z = from;
  const auto hit = world.sphereReach(origin, radius, glm::vec3(0.0f, 0.0f, 1.0f), end - from, mask);
  float reading = distance + from + (hit ? hit->distance : end - from);
  const bool moving = hit && isMoving(*hit);
  if (moving) reading -= kMovingReachMetres;
  // A moving obstacle seen once stays where it was seen nearest until passed.
  const bool keepNearer = kind_[k] == kMoving && moving && clearUntil_[k] >= distance - ballRadius;
  clearUntil_[k] = keepNearer ? std::min(clearUntil_[k], reading) : reading;
  kind_[k] = !hit ? kClear : moving ? kMoving : kStill;
  if (moving) {
    const int reach = static_cast<int>(std::ceil(kMovingReachDegrees / angleStep()));
    const float near = clearUntil_[k];
    for (int d = -reach; d <= reach; ++d) {
      const auto j = static_cast<std::size_t>(wrapIndex(i + d, settings_.angles));
      if (j == k || (kind_[j] != kClear && clearUntil_[j] <= near)) continue;
      clearUntil_[j] = near;
      kind_[j] = kNearMoving;
    }
  }
}

float TunnelScanner::clearAhead(int index, float distance) const {
  const float until = clearUntil_[static_cast<std::size_t>(wrapIndex(index, settings_.angles))];
  // Not read yet (for a few frames after a reset): taken as clear a short way, so the plan holds.
  return until == -std::numeric_limits<float>::infinity() ? kUnreadClear : until - distance;
}

void TunnelScanner::clearAhead(float distance, std::span<float> out) const {
  for (int i = 0; i < settings_.angles && i < static_cast<int>(out.size()); ++i) out[static_cast<std::size_t>(i)] = clearAhead(i, distance);
}

// --- Autoplay --------------------------------------------------------------------------------

void Autoplay::Start() {
  scanner_ = TunnelScanner(scan);
  // The cast's margin, in whole degrees at the ball's distance from the axis.
  const float ballDistance = GameManager::Player() ? glm::length(GameManager::Player()->node().localPosition()) : 8.0f;
  planner_ = SteeringPlanner(scanner_.angles(),
                             static_cast<int>(glm::degrees(scan.margin / std::max(ballDistance, 1.0f))));
  clear_.assign(static_cast<std::size_t>(scanner_.angles()), 0.0f);
  physics_ = scene().service<engine::physics::PhysicsWorld>();
  physicsScene_ = scene().service<engine::physics::PhysicsScene>();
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
      if (phase_ != Phase::Idle && phase_ != Phase::Starting) {
        phase_ = Phase::Idle;
        waitUntil_ = now + menuWait;
      }
      if (phase_ == Phase::Idle && now >= waitUntil_ && runs) {
        phase_ = Phase::Starting;
        waitUntil_ = now + startTimeout;
        ++runsStarted;
        runs->StartRun();
      } else if (phase_ == Phase::Starting && now >= waitUntil_) {
        phase_ = Phase::Idle;  // the start did not take; try again
      }
      break;
    case GameState::Playing:
      if (phase_ != Phase::Playing) {
        phase_ = Phase::Playing;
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
        waitUntil_ = now + startTimeout;
        ++runsStarted;
        runs->StartRun();
      }
      break;
    case GameState::Paused:
      if (phase_ != Phase::Paused) {
        phase_ = Phase::Paused;
        waitUntil_ = now + menuWait;
      } else if (now >= waitUntil_ && runs) {
        waitUntil_ = now + menuWait;
        runs->Resume();
      }
      break;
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
  if (distance < lastDistance_ - 1.0f || player->insideTunnel != lastInside_) {
    scanner_.reset();
    framesToPlan_ = 0;
  }
  lastDistance_ = distance;
  lastInside_ = player->insideTunnel;

  // New colliders end what the clear sweeps knew; placed a physics step ago, so a little nearer now.
  if (physicsScene_)
    if (const float placed = physicsScene_->takeNearestPlacement(); placed < scan.range)
      scanner_.placedFrom(distance + placed - kPlacementSlack);
  scanner_.scan(*physics_, mask_, player->node().localPosition(), player->collisionRadius, distance);
  const float turnRate = player->SteerSpeed();
  if (turnRate <= 0.0f) {
    setSteer(0.0f);
    return;
  }
  const float ball = rootAngle(player->root->localRotation());
  if (--framesToPlan_ <= 0) {
    framesToPlan_ = planEvery;
    ++plans;
    scanner_.clearAhead(distance, clear_);
    const float metresPerDegree = std::max(player->Speed(), 0.0f) / turnRate;
    // The probe meets what lies a quarter step beyond the ball's travel: keep clear of that, plus some.
    const float probeReach = player->Speed() * 1.25f * time().fixedDeltaTime + player->collisionRadius;
    plan_ = planner_.choose(clear_, ball, metresPerDegree, probeReach + safety, scan.range - player->collisionRadius);
    if (goal) goal->refine(plan_, clear_, ball, metresPerDegree);
  }
  // The target is an angle of the root: follow it across the 0/360 seam.
  const float target = ball + std::remainder(plan_.targetAngle - ball, 360.0f);
  float input = std::clamp((target - ball) / (turnRate * reaction), -1.0f, 1.0f);
  if (!player->insideTunnel) input = -input;
  setSteer(input);
}

}  // namespace Varnel::Kestrune
