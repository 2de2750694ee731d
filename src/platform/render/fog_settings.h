#pragma once
// Distance fog of the scene. A scene service: `scene.service<engine::render::FogSettings>()`.
#include <glm/glm.hpp>

namespace engine::render {

enum class FogMode { Linear, Exponential, ExponentialSquared };

struct FogSettings {
  bool enabled = false;
  FogMode mode = FogMode::Linear;
  float start = 0.0f;  // metres from the camera (Linear)
  float end = 300.0f;
  float density = 0.01f;  // Exponential modes
  glm::vec4 colour{0.0f, 0.0f, 0.0f, 1.0f};

  // How much of the surface colour survives at `distance` (1 near, 0 lost in the fog).
  [[nodiscard]] float visibility(float distance) const;
};

}  // namespace engine::render
