#pragma once
// Stirs the live particles of its node's particle system with a drifting Perlin noise field.
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/render/particle_system.h"

namespace Varnel::Kestrune {

class ParticleTurbulence : public engine::ComponentOf<ParticleTurbulence> {
 public:
  float frequency = 0.5f;       // spatial frequency of the field
  float amplitude = 10.0f;      // how strongly particles move
  float evolutionSpeed = 1.0f;  // how fast the field drifts

  ParticleTurbulence() = default;
  // The copy finds its own system and buffer.
  ParticleTurbulence(const ParticleTurbulence& other);

  // Displaces the first `particleCount` particles; positions only.
  virtual void UpdateParticles(std::vector<engine::render::Particle>& particles, int particleCount);

  void Start() override;
  void Update() override;
  [[nodiscard]] std::string_view typeName() const override { return "ParticleTurbulence"; }

 protected:
  engine::render::ParticleSystem* system = nullptr;
  // Reused every frame; reallocated only when the system's maximum changes.
  std::vector<engine::render::Particle> particles;
};

}  // namespace Varnel::Kestrune
