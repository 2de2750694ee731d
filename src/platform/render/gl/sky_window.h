#pragma once
// Where the sky can show when the camera sits in a closed tube: only across the tube's open ends.
#include <glm/glm.hpp>

#include <optional>

namespace engine::render::gl {

// A tube as drawn this frame: the centres of its two ends and of its axis at the camera's z, after
// the bend, and the radii that bound its ends (outside) and its wall (inside).
struct BentTube {
  glm::vec3 nearCentre{0.0f};
  glm::vec3 farCentre{0.0f};
  glm::vec3 axisAtCamera{0.0f};
  float radius = 0.0f;
  float innerRadius = 0.0f;
};

// In GL's window pixels, from the bottom left. An empty one (no width) means nowhere.
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The screen rectangle that holds every pixel the sky can reach through the tube's ends, or
// nullopt when the sky may show anywhere (the camera not well inside the tube, or an end reaching
// behind the camera where its projection is unbounded).
[[nodiscard]] std::optional<ScreenRect> skyWindow(const BentTube& tube, const glm::vec3& cameraPos, float nearClip,
                                                  const glm::mat4& viewProjection, glm::ivec2 viewport);

}  // namespace engine::render::gl
