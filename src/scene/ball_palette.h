#pragma once
// The colours of the shop's five balls, shared by their shop icons and their looks in the tunnel so
// the ball bought is the ball ridden. In the shop's order.
#include <glm/glm.hpp>

#include <array>

namespace scene {

struct BallColours {
  glm::vec3 base, dark, accent;  // body, its shaded side, the pattern
  glm::vec3 glow;                // the glow ring and the trail in the tunnel
};

inline constexpr std::array<BallColours, 5> kBallColours{{
    {{0.35f, 0.9f, 1.0f}, {0.02f, 0.25f, 0.55f}, {1.0f, 1.0f, 1.0f}, {0.45f, 0.95f, 1.0f}},    // swift: white stripes
    {{1.0f, 0.62f, 0.18f}, {0.45f, 0.1f, 0.02f}, {1.0f, 0.95f, 0.5f}, {1.0f, 0.78f, 0.2f}},    // burst: dark segments
    {{1.0f, 0.28f, 0.22f}, {0.4f, 0.02f, 0.05f}, {1.0f, 0.75f, 0.3f}, {1.0f, 0.35f, 0.08f}},   // flame: flame streaks
    {{0.45f, 1.0f, 0.6f}, {0.02f, 0.35f, 0.25f}, {1.0f, 1.0f, 0.8f}, {0.55f, 1.0f, 0.35f}},    // sprite: dots
    {{0.72f, 0.55f, 1.0f}, {0.15f, 0.05f, 0.4f}, {0.9f, 0.95f, 1.0f}, {0.85f, 0.45f, 1.0f}},   // phantom: rings
}};

}  // namespace scene
