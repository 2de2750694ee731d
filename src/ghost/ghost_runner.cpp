/*
 * Builds a translucent copy of the player's ball and, late in each frame, places it where the
 * track puts it for the distance reached. The component's own node takes the steering root's place
 * and the track's angle, while the child ball takes the player's local offset, so the two together
 * swing the ball round the tunnel. If the ball could not be built at the start, the later updates
 * do nothing.
 */
#include "ghost/ghost_runner.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

#include "game/game_manager.h"
#include "platform/config/user_settings.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "tunnel/level_manager.h"
#include "tunnel/player_control.h"

namespace Varnel::Kestrune {

namespace R = engine::render;

float turnAboutAxis(const glm::quat& q) {
  // The half angle comes from z and w, and the floor step wraps the result into one turn. A turn
  // of -90 has z = -0.707 and w = 0.707, giving -45 doubled to -90; floor(-0.25) is -1, so 270 is
  // returned.
  const float degrees = glm::degrees(2.0f * std::atan2(q.z, q.w));
  return degrees - 360.0f * std::floor(degrees / 360.0f);
}

void GhostRunner::Start() {
  PlayerControl* player = GameManager::Player();
  const auto* look = player ? player->node().getComponent<R::MeshRenderer>() : nullptr;
  if (!look || !look->sharedMaterial()) {
    engine::log::warn("GhostRunner: no player ball to copy; the record run's ghost is not shown");
    return;
  }
  ball_ = scene().createNode("GhostBall", &node());
  // A copy, because the player's ball uses the shared material: changing that one would make the
  // player's ball translucent as well.
  auto material = std::make_shared<R::Material>(*look->sharedMaterial());
  material->blend = R::BlendMode::Alpha;
  material->colour.a *= kAlpha;
  material->halo = 0.0f;
  material->renderQueue = 10;
  ball_->addComponent<R::MeshRenderer>(look->sharedMesh(), std::move(material));
  ball_->setActive(false);
}

void GhostRunner::LateUpdate() {
  if (!ball_) return;
  PlayerControl* player = GameManager::Player();
  LevelManager* level = GameManager::LevelManager();
  const GameState state = GameManager::CurrentState();
  // The settings screen's switch applies at once, in the middle of a run too.
  const auto* settings = scene().service<engine::UserSettings>();
  const bool wanted = !settings || settings->choices().ghost;
  std::optional<float> at;
  // Stays empty in the menus, with the switch off, or without a player or level; an empty result
  // hides the ball below.
  if (wanted && player && level && state != GameState::InMenus) at = track.angleAt(level->zOffset);
  showing_ = at.has_value();
  if (ball_->activeSelf() != showing_) ball_->setActive(showing_);
  if (!showing_) return;
  angle_ = *at;
  // Beside the player's ball: the same steering root place, turned to the record run's angle.
  if (engine::Node* root = player->node().parent()) node().setLocalPosition(root->position());
  node().setLocalRotation(glm::angleAxis(glm::radians(angle_), glm::vec3(0.0f, 0.0f, 1.0f)));
  // The same offset from the parent as the player's ball has from its root, so only the angle sets
  // the two apart.
  ball_->setLocalPosition(player->node().localPosition());
}

GhostRunner* addGhost(engine::Scene& scene, replay::GhostTrack track) {
  engine::Node* node = scene.createNode("Ghost");
  auto* ghost = node->addComponent<GhostRunner>();
  ghost->track = std::move(track);
  return ghost;
}

}  // namespace Varnel::Kestrune
