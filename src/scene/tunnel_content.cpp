#include "scene/tunnel_content.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/assets/asset_files.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics/physics_world.h"
#include "platform/physics_scene/collider_component.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/primitives.h"
#include "platform/render/shader_globals.h"
#include "platform/render/texture.h"
#include "scene/ball_looks.h"
#include "scene/tunnel_geometry.h"
#include "tunnel/camera_look_ahead.h"
#include "tunnel/camera_shake.h"
#include "tunnel/crash_burst.h"
#include "tunnel/interactable.h"
#include "tunnel/level_block.h"
#include "tunnel/level_manager.h"
#include "tunnel/level_section.h"
#include "tunnel/particle_turbulence.h"
#include "tunnel/player_control.h"
#include "tunnel/position_in_tunnel.h"
#include "tunnel/pulser.h"
#include "tunnel/rotator.h"
#include "tunnel/slider.h"
#include "tunnel/switch_inside_outside.h"

namespace scene {
namespace {

namespace K = Varnel::Kestrune;
namespace R = engine::render;
using engine::physics::ColliderComponent;
using geometry::Mount;

// The picture height the far tunnel's facets are kept within a pixel of the bend for: the window's
// own.
constexpr float kDetailPixels = 960.0f;
// Coarse lists of the tubes, each no nearer than its floor: near the camera the headlight's pool and
// the glow's travelling wave, both worked out per vertex, need the rings as they are.
struct DetailStep {
  int ringStep;
  float floor;
};
constexpr DetailStep kDetailSteps[] = {{2, 10.0f}, {4, 150.0f}};
// The bend's shape curves by at most this much per metre at an amplitude of 1 m and a phase of 1
// radian per metre (its sines, followed in double precision over a million metres, reach 7.13).
constexpr float kBendShapeCurvature = 7.2f;

// Obstacles are built in facets no wider than the tube's, so their edges meet its rings.
float facetDegrees(const LevelData& level) { return 360.0f / static_cast<float>(level.tunnel.sides); }

std::shared_ptr<R::Material> material(R::ShaderKind kind, const char* name, glm::vec4 colour, glm::vec3 emission,
                                      bool bend, R::BlendMode blend = R::BlendMode::Opaque) {
  auto m = std::make_shared<R::Material>(kind, name);
  m->colour = colour;
  m->emission = emission;
  m->bend = bend;
  m->blend = blend;
  return m;
}

// Where the obstacle sits: the radial band it fills and the face it is mounted on.
struct Band {
  float r0, r1;
  Mount mount;
};
Band bandFor(const LevelData& level, bool outside, float depth) {
  if (outside) return {level.tunnel.pipeRadius, level.tunnel.pipeRadius + depth, Mount::OnPipe};
  return {level.tunnel.wallRadius - depth, level.tunnel.wallRadius, Mount::OnWall};
}

// The windmill's blade: as long as its span, turning in the plane tangent to the tunnel.
glm::vec3 bladeHalf(const ObstacleData& o) { return {0.5f * o.span, 0.3f, 0.35f}; }

void addArcCollider(ColliderComponent& collider, const std::vector<geometry::ArcBox>& boxes) {
  for (const auto& b : boxes) collider.addBox(b.halfExtents, b.center, b.rotation);
}

// The arc an obstacle covers, as angles a0 < a1.
std::pair<float, float> arcOf(const ObstacleData& o) {
  if (o.shape == ObstacleShape::Wall) return {o.angle - 0.5f * o.width, o.angle + 0.5f * o.width};
  if (o.shape == ObstacleShape::Ring) return {o.angle + 0.5f * o.opening, o.angle + 360.0f - 0.5f * o.opening};
  return {0.0f, 360.0f};
}

// Whether the wall's tube covers the block from end to end, with no pipe or gap on the way.
bool walledThroughout(const BlockData& block) {
  std::vector<SurfaceSpan> spans = block.surfaces;
  std::sort(spans.begin(), spans.end(), [](const SurfaceSpan& a, const SurfaceSpan& b) { return a.from < b.from; });
  constexpr float kJoin = 1e-3f;
  float reached = 0.0f;
  for (const SurfaceSpan& s : spans) {
    if (s.outside || s.from > reached + kJoin) return false;
    reached = std::max(reached, s.to);
  }
  return !spans.empty() && reached >= block.length - kJoin;
}

}  // namespace

float greatestBendCurvature(float bendAmp, float bendFreq) {
  const float k = 0.01f * bendFreq;
  return std::abs(bendAmp) * k * k * kBendShapeCurvature;
}

std::vector<TubeDetail> tubeDetails(const LevelData& level) {
  const TunnelSettings& t = level.tunnel;
  const float curvature = greatestBendCurvature(t.bendAmp, t.bendFreq);
  // Metres a pixel spans per metre of distance.
  const float pixel = 2.0f * std::tan(glm::radians(0.5f * level.camera.fieldOfView)) / kDetailPixels;
  std::vector<TubeDetail> details;
  for (const DetailStep& s : kDetailSteps) {
    // A chord of the curve strays from it by its length squared times the curvature over 8.
    const float chord = static_cast<float>(s.ringStep) * t.ringSpacing;
    const float stray = chord * chord * curvature / 8.0f;
    details.push_back({s.ringStep, std::max(s.floor, stray / pixel)});
  }
  return details;
}

BlockFactory::BlockFactory(engine::Scene& scene, const LevelData& level)
    : scene_(scene), level_(level), look_(makeTunnelLook(level)), details_(tubeDetails(level)) {}

const BlockFactory::Meshes& BlockFactory::meshesOf(const BlockData& block) {
  if (auto it = meshes_.find(block.name); it != meshes_.end()) return it->second;
  const LevelData& level = level_;
  Meshes& meshes = meshes_[block.name];
  const TunnelSettings& t = level.tunnel;
  geometry::MeshBuilder surface, obstacles, hoops;
  for (const TubeDetail& d : details_) surface.coarse.push_back({d.ringStep, {{}, d.distance}});
  for (const SurfaceSpan& s : block.surfaces)
    geometry::addTube(surface, s.outside ? t.pipeRadius : t.wallRadius, s.from, s.to, t.sides, t.ringSpacing,
                      !s.outside, t.gridAround, t.gridCell);
  for (const ObstacleData& o : block.obstacles) {
    const bool outside = block.outsideAt(o.z).value_or(false);
    switch (o.shape) {
      case ObstacleShape::Wall:
      case ObstacleShape::Ring: {
        const Band band = bandFor(level, outside, o.depth);
        const auto [a0, a1] = arcOf(o);
        // A moving one moves on a node of its own, so it needs a mesh of its own.
        geometry::MeshBuilder moving;
        geometry::addArcSlab(o.moves() ? moving : obstacles, a0, a1, band.r0, band.r1, o.z, o.z + o.length,
                             facetDegrees(level), band.mount);
        if (o.moves()) meshes.movers.push_back(moving.build("MovingObstacle", shelf_));
        break;
      }
      case ObstacleShape::Hoop: {
        const Band band = bandFor(level, outside, o.depth);
        geometry::addArcSlab(hoops, 0.0f, 360.0f, band.r0, band.r1, o.z, o.z + o.length, facetDegrees(level), band.mount);
        break;
      }
      case ObstacleShape::Windmill: {
        // The hub's post from the surface to the blade's plane.
        const float surfaceRadius = outside ? t.pipeRadius : t.wallRadius;
        const float mid = 0.5f * (surfaceRadius + level.player.radius);
        const float half = 0.5f * std::abs(surfaceRadius - level.player.radius) + 0.1f;
        geometry::addBox(obstacles, glm::vec3(0.0f, -mid, o.z), glm::vec3(0.25f, half, 0.25f), geometry::aroundAxis(o.angle));
        geometry::MeshBuilder blade;
        geometry::addBox(blade, glm::vec3(0.0f), bladeHalf(o), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        meshes.blades.push_back(blade.build("Blade", shelf_));
        break;
      }
      case ObstacleShape::Orb: meshes.orbs.push_back(shelf_.share(R::makeSphere(0.5f * o.size, 12, 8))); break;
    }
  }
  meshes.surface = surface.build("TunnelSurface", shelf_);
  if (!obstacles.empty()) meshes.obstacles = obstacles.build("Obstacles", shelf_);
  if (!hoops.empty()) meshes.hoops = hoops.build("Hoops", shelf_);
  if (block.sectionBreak) {
    geometry::MeshBuilder gate;
    const bool outside = block.outsideAt(block.sectionBreak->z).value_or(false);
    const Band band = bandFor(level, outside, 0.6f);
    geometry::addArcSlab(gate, 0.0f, 360.0f, band.r0, band.r1, -0.3f, 0.3f, facetDegrees(level), band.mount);
    meshes.gate = gate.build("Gate", shelf_);
  }
  return meshes;
}

namespace {

void addRenderer(engine::Node& node, const std::shared_ptr<R::Mesh>& mesh, const std::shared_ptr<R::Material>& material) {
  if (mesh) node.addComponent<R::MeshRenderer>(mesh, material);
}

std::string templateName(const BlockData& block, SectionMode mode) {
  switch (mode) {
    case SectionMode::Inside: return block.name + "@inside";
    case SectionMode::Outside: return block.name + "@outside";
    case SectionMode::Keep: break;
  }
  return block.name;
}

}  // namespace

namespace {

// The ball's burst at a crash: debris thrown every way and slowing down, and a thin ring rushing
// out across the tunnel. Both in world space, so they stay where the ball hit.
void buildCrashBurst(engine::Scene& scene, engine::Node& player, const TunnelLook& look) {
  engine::Node* holder = scene.createNode("CrashBurst", &player);
  auto configure = [&](const char* name, int count, glm::vec2 lifetime, glm::vec2 speed, glm::vec2 size) {
    auto* ps = scene.createNode(name, holder)->addComponent<R::ParticleSystem>();
    ps->maxParticles = count;
    ps->emissionRate = 0.0f;
    ps->playOnAwake = false;
    ps->looping = false;
    ps->startLifetime = lifetime;
    ps->startSpeed = speed;
    ps->startSize = size;
    ps->fadeIn = 0.0f;
    ps->fadeOut = 0.5f;
    ps->simulationSpace = R::SimulationSpace::World;
    ps->material = look.burst;
    return ps;
  };
  auto* debris = configure("Debris", 90, {1.2f, 2.0f}, {2.0f, 6.0f}, {0.5f, 1.0f});
  debris->shape.radius = 0.4f;
  debris->drag = 1.6f;
  debris->endSizeScale = 0.6f;
  auto* shock = configure("Shock", 64, {0.55f, 0.65f}, {9.0f, 10.0f}, {0.5f, 0.7f});
  shock->shape.kind = R::EmitterShape::Kind::Ring;
  shock->shape.radius = 0.6f;
  shock->shape.outward = true;
  shock->drag = 2.5f;
  shock->endSizeScale = 1.6f;
  holder->addComponent<K::CrashBurst>();
}

}  // namespace

TemplateLibrary::TemplateLibrary() : library_(std::make_shared<engine::Scene>()) {}

TunnelLook makeTunnelLook(const LevelData& level) {
  TunnelLook look;
  for (const TextureSettings& t : level.textures) {
    look.textures[t.name] = R::makeGridTexture(t.name, t.style);
  }
  look.tunnel = material(R::ShaderKind::Tunnel, "Tunnel", glm::vec4(1.0f), glm::vec3(0.0f), true);
  if (auto it = look.textures.find(kGridTextureName); it != look.textures.end()) look.tunnel->mainTexture = it->second;
  // A little of their own light keeps the faces turned from the light as light as the grid needs.
  const glm::vec4 obstacle = level.tunnel.obstacleColour, windmill = level.tunnel.windmillColour;
  look.obstacle = material(R::ShaderKind::Lit, "Obstacle", obstacle, 0.45f * glm::vec3(obstacle), true);
  look.windmill = material(R::ShaderKind::Lit, "Windmill", windmill, 0.42f * glm::vec3(windmill), true);
  look.hoop = material(R::ShaderKind::Unlit, "Hoop", {0.3f, 0.9f, 1.0f, 0.8f}, {0.3f, 0.9f, 1.0f}, true,
                       R::BlendMode::Additive);
  look.gate = material(R::ShaderKind::Unlit, "Gate", {1.0f, 0.85f, 0.3f, 0.9f}, {1.0f, 0.8f, 0.25f}, true,
                       R::BlendMode::Additive);
  look.orb = material(R::ShaderKind::Unlit, "Orb", {0.7f, 0.9f, 1.0f, 0.9f}, {0.6f, 0.85f, 1.0f}, false,
                      R::BlendMode::Additive);
  look.ball = material(R::ShaderKind::Ball, "Ball", level.player.colour, {0.1f, 0.12f, 0.15f}, false);
  look.dust = material(R::ShaderKind::Particle, "Dust", {0.7f, 0.85f, 1.0f, 0.7f}, glm::vec3(0.0f), false);
  // Particles take their colours from the ball at the moment of the crash.
  look.burst = material(R::ShaderKind::Particle, "Burst", glm::vec4(1.0f), glm::vec3(0.0f), false,
                        R::BlendMode::Additive);
  return look;
}

engine::Node* BlockFactory::build(const BlockData& block, SectionMode mode, engine::Node* parent) {
  const Meshes& meshes = meshesOf(block);
  engine::Scene& scene = scene_;
  const LevelData& level = level_;
  const TunnelLook& look = look_;

  engine::Node* root = scene.createNode(templateName(block, mode), parent);
  auto* levelBlock = root->addComponent<K::LevelBlock>();
  if (walledThroughout(block)) {
    levelBlock->tubeRadius = level.tunnel.wallRadius;
    levelBlock->tubeInnerRadius = level.tunnel.wallRadius * std::cos(glm::pi<float>() / static_cast<float>(level.tunnel.sides));
  }
  addRenderer(*root, meshes.surface, look.tunnel);
  if (mode != SectionMode::Keep) {
    auto* s = root->addComponent<K::SwitchInsideOutside>();
    s->insideTunnel = mode == SectionMode::Inside;
    s->playerRadius = level.player.radius;
  }
  // Parts that do not move share the block's node: each node more costs every block made.
  if (meshes.obstacles) addRenderer(*root, meshes.obstacles, look.obstacle);
  if (meshes.hoops) addRenderer(*root, meshes.hoops, look.hoop);

  ColliderComponent* walls = nullptr;
  int windmills = 0, orbs = 0, movers = 0;
  for (const ObstacleData& o : block.obstacles) {
    const bool outside = block.outsideAt(o.z).value_or(false);
    switch (o.shape) {
      case ObstacleShape::Wall:
      case ObstacleShape::Ring: {
        if (o.moves()) {
          engine::Node* node = scene.createNode(fmt::format("Mover{}", movers++), root);
          const Band band = bandFor(level, outside, o.depth);
          if (o.slides()) {
            auto* slider = node->addComponent<K::Slider>();
            slider->amplitude = o.slide;
            slider->period = o.period;
            slider->phase = o.phase;
          }
          if (o.pulses()) {
            // Scaled across the axis about its edge facing the ball: outwards into the wall inside,
            // inwards into the pipe outside.
            auto* pulser = node->addComponent<K::Pulser>();
            pulser->lowScale = outside ? std::max(band.r1 - o.sink, 0.1f) / band.r1 : (band.r0 + o.sink) / band.r0;
            pulser->period = o.pulse;
            pulser->phase = o.phase;
          }
          addRenderer(*node, meshes.movers[static_cast<std::size_t>(movers - 1)], look.obstacle);
          auto* collider = node->addComponent<ColliderComponent>();
          collider->frame = engine::physics::ColliderFrame::Tunnel;
          collider->moving = true;
          const auto [a0, a1] = arcOf(o);
          addArcCollider(*collider, geometry::arcBoxes(a0, a1, band.r0, band.r1, o.z, o.z + o.length, facetDegrees(level)));
          break;
        }
        if (!walls) {
          walls = root->addComponent<ColliderComponent>();
          walls->frame = engine::physics::ColliderFrame::Tunnel;
        }
        const Band band = bandFor(level, outside, o.depth);
        const auto [a0, a1] = arcOf(o);
        addArcCollider(*walls, geometry::arcBoxes(a0, a1, band.r0, band.r1, o.z, o.z + o.length, facetDegrees(level)));
        break;
      }
      case ObstacleShape::Windmill: {
        engine::Node* mill = scene.createNode(fmt::format("Windmill{}", windmills++), root);
        mill->setLocalPosition(geometry::radial(o.angle) * level.player.radius + glm::vec3(0.0f, 0.0f, o.z));
        mill->setLocalRotation(geometry::aroundAxis(o.angle));
        // The blade turns in the plane tangent to the tunnel, about the radial (local y) axis.
        auto* rotator = mill->addComponent<K::Rotator>();
        rotator->axis = glm::vec3(0.0f, 1.0f, 0.0f);
        rotator->speed = o.speed;
        addRenderer(*mill, meshes.blades[static_cast<std::size_t>(windmills - 1)], look.windmill);
        auto* collider = mill->addComponent<ColliderComponent>();
        collider->frame = engine::physics::ColliderFrame::Tunnel;
        collider->moving = true;
        collider->addBox(bladeHalf(o));
        break;
      }
      case ObstacleShape::Orb: {
        engine::Node* orb = scene.createNode(fmt::format("Orb{}", orbs++), root);
        orb->setLocalPosition(geometry::radial(o.angle) * o.distance + glm::vec3(0.0f, 0.0f, o.z));
        orb->addComponent<R::MeshRenderer>(meshes.orbs[static_cast<std::size_t>(orbs - 1)], look.orb);
        orb->addComponent<K::PositionInTunnel>();
        break;
      }
      case ObstacleShape::Hoop: break;
    }
  }

  if (block.sectionBreak) {
    const SectionBreakData& b = *block.sectionBreak;
    engine::Node* gate = scene.createNode("SectionBreak", root);
    gate->setLayer(kInteractableLayer);
    gate->setLocalPosition(glm::vec3(0.0f, 0.0f, b.z));
    auto* sectionBreak = gate->addComponent<K::SectionBreak>();
    sectionBreak->SetMessages({b.message, b.messageTouch, b.messageTilt});
    sectionBreak->increaseFactor = b.factor;
    // A thin slab across the whole tunnel: wherever the ball runs, it passes through.
    const float reach = std::max(level.tunnel.wallRadius, level.player.radius + level.player.collisionRadius) + 1.0f;
    auto* collider = gate->addComponent<ColliderComponent>();
    collider->frame = engine::physics::ColliderFrame::Tunnel;
    collider->addBox(glm::vec3(reach, reach, 0.25f));
    addRenderer(*gate, meshes.gate, look.gate);
  }
  return root;
}

TunnelNodes buildTunnel(engine::Scene& scene, const LevelData& level) {
  TunnelNodes nodes;
  if (auto* physics = scene.service<engine::physics::PhysicsWorld>()) {
    if (physics->layers().find(kInteractableLayerName) != kInteractableLayer &&
        !physics->layers().define(kInteractableLayer, kInteractableLayerName))
      engine::log::error("collision layer {} cannot be named \"{}\"; the player will not collect section breaks",
                         kInteractableLayer, kInteractableLayerName);
  } else {
    engine::log::warn("the scene has no physics world; the tunnel will have no collisions");
  }
  nodes.prefabs = scene.createNode("BlockTemplates");
  engine::Scene& library = nodes.prefabs->addComponent<TemplateLibrary>()->scene();
  BlockFactory factory(library, level);
  const TunnelLook& look = factory.look();

  nodes.level = scene.createNode("Level");
  auto* manager = nodes.level->addComponent<K::LevelManager>();
  manager->tunnelLength = level.tunnel.length;
  manager->bendFreq = level.tunnel.bendFreq;
  manager->bendAmp = level.tunnel.bendAmp;

  int index = 0;
  for (const SectionData& s : level.sections) {
    engine::Node* holder = library.createNode(fmt::format("{}_{}", index++, s.name));
    engine::Node* sectionNode = scene.createNode(s.name, nodes.level);
    auto* section = sectionNode->addComponent<K::LevelSection>();
    section->sectionLength = s.length;
    section->randomiseRotation = s.randomiseRotation;
    if (!s.texture.empty() && s.texture != kGridTextureName)
      if (auto it = look.textures.find(s.texture); it != look.textures.end()) section->overrrideTunnelTexture = it->second;
    const std::string& grid = s.texture.empty() ? std::string(kGridTextureName) : s.texture;
    for (const TextureSettings& t : level.textures)
      if (t.name == grid) section->accentColour = t.style.glow;
    auto templateOf = [&](const std::string& name, SectionMode mode) -> K::LevelBlock* {
      const BlockData* block = level.findBlock(name);
      if (!block) return nullptr;
      return factory.build(*block, mode, holder)->getComponent<K::LevelBlock>();
    };
    // The first block comes as the player passes the previous section's end: the switch rides on
    // the blocks after it, which are made only once the player is through.
    if (!s.first.empty()) section->firstBlock = templateOf(s.first, SectionMode::Keep);
    if (!s.last.empty()) section->lastBlock = templateOf(s.last, s.mode);
    for (const std::string& b : s.blocks)
      if (K::LevelBlock* t = templateOf(b, s.mode)) section->blocks.push_back(t);
  }

  // The player's ball on its steering root, the camera rig riding along behind and above it.
  nodes.root = scene.createNode("PlayerRoot");
  nodes.player = scene.createNode("Player", nodes.root);
  nodes.player->setLocalPosition(glm::vec3(0.0f, -level.player.radius, 0.0f));
  auto* player = nodes.player->addComponent<K::PlayerControl>();
  player->baseSpeed = level.player.baseSpeed;
  player->baseSteerSpeed = level.player.baseSteerSpeed;
  player->accelTime = level.player.accelTime;
  player->collisionRadius = level.player.collisionRadius;
  nodes.player->addComponent<R::MeshRenderer>(R::makeSphere(level.player.collisionRadius, 20, 14), look.ball);
  dressPlayerBall(*nodes.player, level.player.collisionRadius);

  buildCrashBurst(scene, *nodes.player, look);

  engine::Node* rig = scene.createNode("CameraRig", nodes.player);
  rig->setLocalPosition(level.camera.offset);
  nodes.camera = scene.createNode("MainCamera", rig);
  auto* camera = nodes.camera->addComponent<R::Camera>();
  camera->fieldOfView = level.camera.fieldOfView;
  camera->farClip = level.tunnel.length + 50.0f;
  camera->clearColour = level.tunnel.fogColour;
  nodes.camera->addComponent<K::CameraLookAhead>()->lookatDist = level.camera.lookAhead;
  nodes.camera->addComponent<K::CameraShake>();

  // Dust streaming past the camera, stirred by the turbulence.
  engine::Node* dust = scene.createNode("Dust", rig);
  dust->setLocalPosition(glm::vec3(0.0f, 0.0f, 40.0f));
  auto* particles = dust->addComponent<R::ParticleSystem>();
  particles->maxParticles = 16;
  particles->emissionRate = 11.0f;
  particles->startLifetime = {1.2f, 1.6f};
  particles->startSpeed = {0.0f, 1.0f};
  particles->startSize = {0.05f, 0.12f};
  particles->baseVelocity = glm::vec3(0.0f, 0.0f, -30.0f);
  particles->shape.kind = R::EmitterShape::Kind::Box;
  particles->shape.boxSize = glm::vec3(12.0f, 12.0f, 20.0f);
  particles->material = look.dust;
  auto* turbulence = dust->addComponent<K::ParticleTurbulence>();
  turbulence->amplitude = 6.0f;
  turbulence->frequency = 0.3f;
  return nodes;
}

TunnelNodes buildTunnelContent(engine::Scene& scene) {
  const auto text = engine::assets::readText(kLevelAsset);
  if (!text) return {};
  LevelParse parsed = parseLevel(*text);
  for (const std::string& e : parsed.errors) engine::log::error("{}: {}", kLevelAsset, e);
  if (!parsed.ok()) {
    engine::log::error("{} has errors; the tunnel is not built. Fix the lines above.", kLevelAsset);
    return {};
  }
  return buildTunnel(scene, parsed.level);
}

}  // namespace scene
