#include "shop/player_ball_look.h"

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/trail_renderer.h"
#include "platform/store/key_value_store.h"
#include "shop/ball_choice.h"
#include "tunnel/level_manager.h"

namespace K = Varnel::Kestrune;

void PlayerBallLook::Start() {
  renderer_ = node().getComponent<engine::render::MeshRenderer>();
  trail_ = node().getComponent<engine::render::TrailRenderer>();
  if (!renderer_) engine::log::warn("'{}' has no mesh renderer to wear the chosen ball", node().name());
  lastState_ = K::GameFacade::CurrentState();
  if (K::LevelManager::instance) lastDistance_ = K::LevelManager::instance->zOffset;
  ApplyChosenBall();
}

void PlayerBallLook::ApplyChosenBall() {
  auto* store = scene().service<engine::KeyValueStore>();
  const std::int32_t ball = store ? shop::chosenBall(*store) : shop::kSilverBall;
  const Look& look = looks[static_cast<std::size_t>(ball + 1)];
  if (!look.material) {
    engine::log::warn("no look for ball {}; the ball keeps the one it wears", ball);
    return;
  }
  worn_ = ball;
  if (renderer_) renderer_->setSharedMaterial(look.material);
  if (trail_) {
    trail_->colour = look.trail;
    trail_->clear();
    trail_->setEnabled(look.trail.a > 0.0f);
  }
}

void PlayerBallLook::Update() {
  // A run starting or the menus returning put on the ball chosen since.
  const K::GameState state = K::GameFacade::CurrentState();
  const bool runStarts = state == K::GameState::Playing && lastState_ == K::GameState::InMenus;
  if (state != lastState_ && (runStarts || state == K::GameState::InMenus)) ApplyChosenBall();
  lastState_ = state;

  // The ball stays at z = 0 while the tunnel slides towards −z: what it left behind slides too.
  const K::LevelManager* level = K::LevelManager::instance;
  if (!level) return;
  const float step = level->zOffset - lastDistance_;
  lastDistance_ = level->zOffset;
  if (!trail_) return;
  if (step < 0.0f) trail_->clear();  // the distance went back to 0: a new run or the menus
  else trail_->shift(glm::vec3(0.0f, 0.0f, -step * trailDrift));
}
