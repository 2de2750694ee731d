#pragma once
// Particle systems: emit, move and age particles each frame (headless too); the GL side draws the
// live ones as camera-facing quads. Game code may read and write the live particles.
#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/render/material.h"

namespace engine::render {

struct Particle {
  glm::vec3 position{0.0f};  // in the system's simulation space
  glm::vec3 velocity{0.0f};
  glm::vec4 colour{1.0f};  // start colour; the drawn colour also fades over the lifetime
  float size = 1.0f;       // start size, metres
  float lifetime = 1.0f;   // remaining seconds
  float startLifetime = 1.0f;
  float rotation = 0.0f;  // degrees, in the view plane
};

enum class SimulationSpace { Local, World };

// Where new particles appear, in the system's local coordinates.
struct EmitterShape {
  enum class Kind { Sphere, Box, Ring } kind = Kind::Sphere;
  float radius = 1.0f;           // Sphere, Ring
  glm::vec3 boxSize{1.0f};       // Box
  float ringThickness = 0.0f;    // Ring (about local z): spread around the radius
  bool emitFromSurface = false;  // Sphere: on the surface rather than inside
  bool outward = false;          // Ring: move straight out in its plane (a shock wave)
};

class ParticleSystem : public ComponentOf<ParticleSystem> {
 public:
  ParticleSystem();
  ParticleSystem(const ParticleSystem& other);

  // Scene values.
  int maxParticles = 1000;
  float emissionRate = 10.0f;  // particles per second
  glm::vec2 startLifetime{2.0f, 2.0f};  // random in [x, y]
  glm::vec2 startSpeed{1.0f, 1.0f};
  glm::vec2 startSize{0.2f, 0.2f};
  glm::vec4 startColourA{1.0f};  // random between the two
  glm::vec4 startColourB{1.0f};
  glm::vec3 baseVelocity{0.0f};  // added to every new particle's random direction × speed
  glm::vec3 gravity{0.0f};       // metres per second², in simulation space
  float drag = 0.0f;             // fraction of velocity lost per second
  float fadeIn = 0.1f;           // fraction of the lifetime spent fading in
  float fadeOut = 0.3f;          // fraction spent fading out
  float endSizeScale = 1.0f;     // size multiplier reached at the end of the lifetime
  EmitterShape shape;
  SimulationSpace simulationSpace = SimulationSpace::Local;
  bool playOnAwake = true;
  bool looping = true;
  float duration = 5.0f;  // seconds of emission when not looping
  float prewarm = 0.0f;   // seconds simulated at once when playing starts
  std::shared_ptr<Material> material;

  void play();
  void stop(bool clear = false);  // stops emitting; live particles finish unless cleared
  void pause();
  void clear();
  [[nodiscard]] bool isPlaying() const { return playing_; }
  [[nodiscard]] bool isPaused() const { return paused_; }
  // Emits `count` particles now (as many as fit).
  void emit(int count);
  // Advances the system by `dt` seconds (the frame step calls this with the scaled frame time).
  void simulate(float dt);

  [[nodiscard]] int particleCount() const { return static_cast<int>(live_.size()); }
  [[nodiscard]] int maxParticleCount() const { return maxParticles; }
  // Copies up to out.size() live particles into `out`; returns how many.
  int getParticles(std::span<Particle> out) const;
  // Replaces the live particles with the first `count` of `in` (clamped to the maximum); a
  // particle whose lifetime is 0 or less is dropped on the next step.
  void setParticles(std::span<const Particle> in, int count);
  [[nodiscard]] std::span<const Particle> particles() const { return live_; }

  // Drawn alpha and size of a particle (fade and size over its life).
  [[nodiscard]] float alphaOf(const Particle& p) const;
  [[nodiscard]] float sizeOf(const Particle& p) const;
  // Simulation space to world space.
  [[nodiscard]] glm::mat4 simulationToWorld() const;

  void Awake() override;
  void Update() override;
  [[nodiscard]] std::string_view typeName() const override { return "ParticleSystem"; }

 private:
  float random01();
  void spawnOne();
  void reserve();

  std::vector<Particle> live_;
  bool playing_ = false;
  bool paused_ = false;
  float emitDebt_ = 0.0f;
  float playedFor_ = 0.0f;
  std::uint32_t rng_;
};

}  // namespace engine::render
