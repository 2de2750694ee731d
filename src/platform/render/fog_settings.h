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
  // Alpha 0 (the default): the main camera's clear colour, so the fog meets the background.
  glm::vec4 colour{0.0f, 0.0f, 0.0f, 0.0f};
  // The light at the far end: towards +z (down the tunnel) the fog and the sky brighten by this
  // colour. Alpha 0 derives it from the fog colour; (0, 0, 0, 1) turns it off.
  glm::vec4 glow{0.0f};

  // The colour in use: `colour`, or `background` when its alpha is 0.
  [[nodiscard]] glm::vec3 colourOver(const glm::vec4& background) const {
    return colour.a > 0.0f ? glm::vec3(colour) : glm::vec3(background);
  }
  // The glow in use (set, or derived from the fog colour in use).
  [[nodiscard]] glm::vec3 glowColour(const glm::vec3& fogColour) const;

  // How much of the surface colour survives at `distance` (1 near, 0 lost in the fog).
  [[nodiscard]] float visibility(float distance) const;
};

}  // namespace engine::render
