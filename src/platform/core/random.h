#pragma once
// The game's random source; seeded by `--seed` so a run can be repeated.
#include <glm/glm.hpp>

#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  // The seed of a source nobody seeded.
  static constexpr std::uint32_t kDefaultSeed = 5489u;
  explicit Random(std::uint32_t seed = kDefaultSeed) : engine_(seed) {}
  void seed(std::uint32_t seed) { engine_.seed(seed); }
  // Uniform integer in [minInclusive, maxExclusive); returns minInclusive for an empty range.
  int range(int minInclusive, int maxExclusive);
  // Uniform float in [minInclusive, maxInclusive].
  float range(float minInclusive, float maxInclusive);
  float value() { return range(0.0f, 1.0f); }
  // Uniform point inside the unit ball.
  glm::vec3 insideUnitSphere();

 private:
  std::mt19937 engine_;
};

// Two-dimensional Perlin noise scaled to [0, 1].
float perlinNoise(float x, float y);

}  // namespace engine
