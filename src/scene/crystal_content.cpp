// The crystals: a faceted gem spinning on the ball's path, collected by the probe.
#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics_scene/collider_component.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "scene/shop_content.h"
#include "scene/sounds/crystal_chime.h"
#include "scene/tunnel_content.h"
#include "shop/crystal.h"
#include "sound/sound_manager.h"
#include "tunnel/player_control.h"
#include "tunnel/rotator.h"

namespace scene {
namespace {

namespace K = Varnel::Kestrune;
namespace R = engine::render;

// The gem stands on the radius at the ball's height and spins about it; its far tip sinks into
// the surface the ball runs on (0.5 m away), so it reads as grown from the wall or the pipe.
constexpr float kHalfLength = 0.8f;  // tip to centre, along the radius
constexpr float kHalfWidth = 0.48f;  // girdle
// Larger than the gem: a ball grazing it still picks it up.
constexpr float kPickupRadius = 0.9f;
constexpr float kSpinDegreesPerSecond = 140.0f;

// An elongated octahedron along y with flat faces, each wound counter-clockwise seen from outside.
std::shared_ptr<R::Mesh> makeGemMesh() {
  const glm::vec3 top(0.0f, kHalfLength, 0.0f), bottom(0.0f, -kHalfLength, 0.0f);
  const glm::vec3 ring[4] = {{kHalfWidth, 0.0f, 0.0f}, {0.0f, 0.0f, kHalfWidth}, {-kHalfWidth, 0.0f, 0.0f},
                             {0.0f, 0.0f, -kHalfWidth}};
  std::vector<R::Vertex> vertices;
  std::vector<std::uint32_t> indices;
  auto face = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
    if (glm::dot(n, a + b + c) < 0.0f) {
      std::swap(b, c);
      n = -n;
    }
    const auto base = static_cast<std::uint32_t>(vertices.size());
    // The tip pale, the girdle deep: a cheap sense of depth in the facets.
    for (const glm::vec3& p : {a, b, c}) {
      const float tip = std::fabs(p.y) / kHalfLength;
      const glm::vec2 uv(0.5f + p.x, 0.5f + 0.5f * p.y / kHalfLength);
      vertices.push_back({p, n, uv, glm::vec4(glm::mix(glm::vec3(0.75f), glm::vec3(1.0f), tip), 1.0f)});
    }
    indices.insert(indices.end(), {base, base + 1, base + 2});
  };
  for (int i = 0; i < 4; ++i) {
    face(top, ring[i], ring[(i + 1) % 4]);
    face(bottom, ring[(i + 1) % 4], ring[i]);
  }
  auto mesh = std::make_shared<R::Mesh>("Crystal");
  mesh->setGeometry(std::move(vertices), std::move(indices));
  return mesh;
}

std::shared_ptr<R::Material> makeGemMaterial() {
  auto m = std::make_shared<R::Material>(R::ShaderKind::Lit, "Crystal");
  m->colour = {0.45f, 0.95f, 1.0f, 1.0f};
  m->emission = {0.15f, 0.55f, 0.75f};
  m->shininess = 64.0f;
  m->rimPower = 2.0f;
  // It rides a tunnel block: it must follow the bent wall like the block's own parts.
  m->bend = true;
  return m;
}

float ballRadius(engine::Scene& scene) {
  if (const auto* player = scene.findComponent<K::PlayerControl>(true))
    if (const float r = std::fabs(player->node().localPosition().y); r > 0.0f) return r;
  engine::log::warn("crystals: no player on its root to measure; trails assume the default radius");
  return shop::CrystalLayoutSettings{}.radius;
}

void addPickupClip(engine::Scene& scene) {
  auto* sound = scene.findComponent<Varnel::SoundManager>(true);
  if (!sound) {
    engine::log::warn("crystals: no SoundManager; pickups will be silent");
    return;
  }
  const bool present = std::any_of(sound->sounds.begin(), sound->sounds.end(),
                                   [](const engine::ClipPtr& c) { return c && c->name() == K::kCrystalClip; });
  if (present) return;
  const auto* mixer = scene.service<engine::Mixer>();
  sound->sounds.push_back(makeCrystalChime(mixer ? mixer->sampleRate() : 48000));
}

}  // namespace

void buildCrystalContent(engine::Scene& scene) {
  // The template lives outside the live scene, as the blocks' templates do.
  engine::Node* templates = scene.createNode("CrystalTemplate");
  templates->setActive(false);
  engine::Node* gem = scene.createNode("Crystal", templates);
  gem->setLayer(kInteractableLayer);
  gem->addComponent<R::MeshRenderer>(makeGemMesh(), makeGemMaterial());
  auto* collider = gem->addComponent<engine::physics::ColliderComponent>();
  collider->frame = engine::physics::ColliderFrame::Tunnel;
  collider->addSphere(kPickupRadius);
  gem->addComponent<K::Crystal>();
  auto* spin = gem->addComponent<K::Rotator>();
  spin->axis = glm::vec3(0.0f, 1.0f, 0.0f);
  spin->speed = kSpinDegreesPerSecond;

  engine::Node* crystals = scene.createNode("Crystals");
  crystals->addComponent<K::RunCrystals>();
  auto* spawner = crystals->addComponent<K::CrystalSpawner>();
  spawner->crystalPrefab = gem;
  spawner->layout.radius = ballRadius(scene);
  spawner->layout.clearance = kPickupRadius + 1.3f;

  addPickupClip(scene);
}

}  // namespace scene
