#include "tunnel/crash_burst.h"

#include <glm/glm.hpp>

#include "facade/game_facade.h"
#include "platform/core/node.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "tunnel/player_control.h"

namespace Varnel::Kestrune {

namespace {

engine::render::ParticleSystem* childSystem(engine::Node& node, std::string_view name) {
  engine::Node* child = node.find(name);
  return child ? child->getComponent<engine::render::ParticleSystem>() : nullptr;
}

// The ball's colour as it is drawn now (the shop may have changed the ball).
glm::vec4 ballColour(const PlayerControl* player) {
  const auto* renderer = player ? player->node().getComponent<engine::render::MeshRenderer>() : nullptr;
  const auto& material = renderer ? renderer->sharedMaterial() : nullptr;
  return material ? material->colour : glm::vec4(1.0f);
}

}  // namespace

void CrashBurst::Start() {
  debris_ = childSystem(node(), "Debris");
  shock_ = childSystem(node(), "Shock");
}

void CrashBurst::Update() {
  const PlayerControl* player = GameFacade::Player();
  const bool crashed = player && player->crashed;
  if (crashed && !wasCrashed_) Burst();
  wasCrashed_ = crashed;
}

void CrashBurst::Burst() {
  const glm::vec4 colour = ballColour(GameFacade::Player());
  // The ball's own colour and a brighter core of it, so a dark ball still bursts visibly.
  const glm::vec4 bright(glm::mix(glm::vec3(colour), glm::vec3(1.0f), 0.5f), 1.0f);
  if (engine::render::ParticleSystem* d = debris_.get()) {
    d->startColourA = glm::vec4(glm::vec3(colour), 1.0f);
    d->startColourB = bright;
    d->clear();
    d->emit(debrisCount);
  }
  if (engine::render::ParticleSystem* s = shock_.get()) {
    s->startColourA = bright;
    s->startColourB = glm::vec4(1.0f);
    s->clear();
    s->emit(shockCount);
  }
}

}  // namespace Varnel::Kestrune
