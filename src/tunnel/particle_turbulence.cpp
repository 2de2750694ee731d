/*
 * Each frame copies the system's particles into a reused buffer, shifts their positions by noise
 * and writes them back. Start finds the system and sizes the buffer, and Update does either again
 * when the system was not found or its maximum has changed.
 */
#include "tunnel/particle_turbulence.h"

#include <algorithm>
#include <span>

#include "platform/core/node.h"
#include "platform/core/random.h"
#include "platform/core/time.h"

namespace Varnel::Kestrune {

ParticleTurbulence::ParticleTurbulence(const ParticleTurbulence& other)
    : ComponentOf<ParticleTurbulence>(other), frequency(other.frequency), amplitude(other.amplitude),
      evolutionSpeed(other.evolutionSpeed) {}

void ParticleTurbulence::Start() {
  system = node().getComponent<engine::render::ParticleSystem>();
  if (system) particles.resize(static_cast<std::size_t>(system->maxParticleCount()));
}

void ParticleTurbulence::Update() {
  if (!system) system = node().getComponent<engine::render::ParticleSystem>();
  if (!system) return;
  const auto capacity = static_cast<std::size_t>(std::max(system->maxParticleCount(), 0));
  if (particles.size() != capacity) particles.assign(capacity, engine::render::Particle{});
  if (!system->isPlaying() || system->isPaused()) return;
  const int n = system->getParticles(std::span<engine::render::Particle>(particles));
  UpdateParticles(particles, n);
  system->setParticles(std::span<const engine::render::Particle>(particles), n);
}

void ParticleTurbulence::UpdateParticles(std::vector<engine::render::Particle>& buffer, int particleCount) {
  const float dt = time().deltaTime;
  const float o = time().time * evolutionSpeed;
  const float s = dt * amplitude;
  for (int i = 0; i < particleCount; ++i) {
    engine::render::Particle& particle = buffer[static_cast<std::size_t>(i)];
    // Adding the same offset to all three axes slides the field along their diagonal. Each noise
    // value below reads a different pair of coordinates, so the three pushes differ.
    const glm::vec3 q = (particle.position + glm::vec3(o)) * frequency;
    const float nx = engine::perlinNoise(q.y, q.z);
    const float ny = engine::perlinNoise(q.z, q.x);
    const float nz = engine::perlinNoise(q.x, q.y);
    // Noise under 0.5 pushes the other way. With dt 0.02 and amplitude 10, s is 0.2, so a noise of
    // 0.75 moves the particle by 0.05.
    particle.position += s * glm::vec3(nx - 0.5f, ny - 0.5f, nz - 0.5f);
  }
}

}  // namespace Varnel::Kestrune
