/*
 * Spawns, ages, moves and removes particles held in one vector, and works out their drawn alpha
 * and size. Awake() may start playback; Update() then passes the frame time to simulate(), which
 * steps the live particles, drops the expired ones and emits new ones through emit() and
 * spawnOne(). The playing and paused flags gate that emission, while particles already alive go on
 * ageing after a stop. Positions and velocities are in local or world space according to
 * simulationSpace.
 */
#include "platform/render/particle_system.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/core/time.h"

namespace engine::render {
namespace {
// Each system draws from its own stream so particles never disturb the game's random sequence.
std::uint32_t nextSeed() {
  static std::uint32_t seed = 0x9E3779B9u;
  seed = seed * 1664525u + 1013904223u;
  // xorshift never leaves a state of zero, so the lowest bit is set to keep the seed non-zero.
  return seed | 1u;
}
float lerp(float a, float b, float t) { return a + (b - a) * t; }
}  // namespace

ParticleSystem::ParticleSystem() : rng_(nextSeed()) {}

// Copies the settings but not the live particles, playback state or timers, and takes a new seed
// so the copy does not repeat the original's sequence.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : ComponentOf<ParticleSystem>(other), maxParticles(other.maxParticles), emissionRate(other.emissionRate),
      startLifetime(other.startLifetime), startSpeed(other.startSpeed), startSize(other.startSize),
      startColourA(other.startColourA), startColourB(other.startColourB), baseVelocity(other.baseVelocity),
      gravity(other.gravity), drag(other.drag), fadeIn(other.fadeIn), fadeOut(other.fadeOut),
      endSizeScale(other.endSizeScale), shape(other.shape), simulationSpace(other.simulationSpace),
      playOnAwake(other.playOnAwake), looping(other.looping), duration(other.duration), prewarm(other.prewarm),
      material(other.material), rng_(nextSeed()) {}

float ParticleSystem::random01() {
  // xorshift32: cheap and allocation-free.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return static_cast<float>(rng_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::reserve() {
  maxParticles = std::max(maxParticles, 0);
  if (live_.capacity() < static_cast<std::size_t>(maxParticles)) live_.reserve(static_cast<std::size_t>(maxParticles));
}

void ParticleSystem::Awake() {
  reserve();
  if (playOnAwake) play();
}

void ParticleSystem::play() {
  reserve();
  // Resuming keeps the elapsed time and the emission debt; a start after stop() resets both.
  if (paused_) {
    paused_ = false;
    playing_ = true;
    return;
  }
  if (playing_) return;
  playing_ = true;
  playedFor_ = 0.0f;
  emitDebt_ = 0.0f;
  if (prewarm > 0.0f) {
    // playing_ is already set, as simulate() emits nothing without it. These steps count towards
    // duration.
    const float step = 1.0f / 30.0f;
    for (float t = 0.0f; t < prewarm; t += step) simulate(step);
  }
}

void ParticleSystem::stop(bool clearParticles) {
  playing_ = false;
  paused_ = false;
  if (clearParticles) clear();
}

void ParticleSystem::pause() {
  if (playing_) paused_ = true;
}

void ParticleSystem::clear() { live_.clear(); }

void ParticleSystem::spawnOne() {
  Particle p;
  glm::vec3 dir;
  // A direction uniformly on the sphere.
  const float zc = random01() * 2.0f - 1.0f;
  const float phi = random01() * glm::two_pi<float>();
  const float rxy = std::sqrt(std::max(0.0f, 1.0f - zc * zc));
  dir = {rxy * std::cos(phi), rxy * std::sin(phi), zc};
  glm::vec3 local{0.0f};
  switch (shape.kind) {
    case EmitterShape::Kind::Sphere: {
      // The cube root spreads particles evenly through the volume: a draw of 0.125 gives half the
      // radius, which encloses an eighth of the sphere.
      const float r = shape.emitFromSurface ? shape.radius : shape.radius * std::cbrt(random01());
      local = dir * r;
      break;
    }
    case EmitterShape::Kind::Box:
      local = (glm::vec3(random01(), random01(), random01()) - 0.5f) * shape.boxSize;
      break;
    case EmitterShape::Kind::Ring: {
      const float a = random01() * glm::two_pi<float>();
      const float r = shape.radius + (random01() - 0.5f) * shape.ringThickness;
      local = {std::cos(a) * r, std::sin(a) * r, (random01() - 0.5f) * shape.ringThickness};
      if (shape.outward) dir = {std::cos(a), std::sin(a), 0.0f};
      break;
    }
  }
  p.velocity = baseVelocity + dir * lerp(startSpeed.x, startSpeed.y, random01());
  p.position = local;
  if (simulationSpace == SimulationSpace::World) {
    const glm::mat4 m = node().localToWorld();
    // The w of 1 applies the node's translation to the position, while the 3 × 3 part below turns
    // and scales the velocity without it.
    p.position = glm::vec3(m * glm::vec4(local, 1.0f));
    p.velocity = glm::mat3(m) * p.velocity;
  }
  // Kept above zero because alphaOf() and sizeOf() divide by it.
  p.startLifetime = std::max(lerp(startLifetime.x, startLifetime.y, random01()), 1e-3f);
  p.lifetime = p.startLifetime;
  p.size = lerp(startSize.x, startSize.y, random01());
  p.colour = glm::mix(startColourA, startColourB, random01());
  p.rotation = random01() * 360.0f;
  live_.push_back(p);
}

void ParticleSystem::emit(int count) {
  reserve();
  for (int i = 0; i < count && static_cast<int>(live_.size()) < maxParticles; ++i) spawnOne();
}

void ParticleSystem::simulate(float dt) {
  if (dt <= 0.0f) return;
  // Stops at zero so that strong drag halts a particle instead of reversing it: drag 3 over 0.5 s
  // would give −0.5.
  const float keep = std::max(0.0f, 1.0f - drag * dt);
  for (Particle& p : live_) {
    p.lifetime -= dt;
    p.velocity = (p.velocity + gravity * dt) * keep;
    p.position += p.velocity * dt;
  }
  std::erase_if(live_, [](const Particle& p) { return p.lifetime <= 0.0f; });
  if (!playing_ || paused_) return;
  playedFor_ += dt;
  if (!looping && playedFor_ > duration) {
    playing_ = false;
    return;
  }
  // Carries the fraction to the next step: rate 10 with dt 0.25 gives 2.5, so 2 are emitted and
  // 0.5 stays; the next step reaches 3. Particles that don't fit under the maximum are dropped, as
  // their debt is taken off all the same.
  emitDebt_ += emissionRate * dt;
  const int n = static_cast<int>(emitDebt_);
  emitDebt_ -= static_cast<float>(n);
  emit(n);
}

void ParticleSystem::Update() {
  if (paused_) return;
  simulate(time().deltaTime);
}

int ParticleSystem::getParticles(std::span<Particle> out) const {
  const std::size_t n = std::min(out.size(), live_.size());
  std::copy_n(live_.begin(), n, out.begin());
  return static_cast<int>(n);
}

void ParticleSystem::setParticles(std::span<const Particle> in, int count) {
  reserve();
  const auto n = static_cast<std::size_t>(std::clamp(count, 0, std::min(maxParticles, static_cast<int>(in.size()))));
  live_.assign(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n));
}

float ParticleSystem::alphaOf(const Particle& p) const {
  const float age = 1.0f - p.lifetime / p.startLifetime;  // 0 at birth, 1 at death
  // The smaller fade wins where the two overlap. With fadeIn 0.1 and fadeOut 0.3, age 0.05 and age
  // 0.85 both give 0.5.
  float a = 1.0f;
  if (fadeIn > 0.0f) a = std::min(a, age / fadeIn);
  if (fadeOut > 0.0f) a = std::min(a, (1.0f - age) / fadeOut);
  return std::clamp(a, 0.0f, 1.0f) * p.colour.a;
}

float ParticleSystem::sizeOf(const Particle& p) const {
  const float age = std::clamp(1.0f - p.lifetime / p.startLifetime, 0.0f, 1.0f);
  return p.size * lerp(1.0f, endSizeScale, age);
}

glm::mat4 ParticleSystem::simulationToWorld() const {
  return simulationSpace == SimulationSpace::World ? glm::mat4(1.0f) : node().localToWorld();
}

}  // namespace engine::render
