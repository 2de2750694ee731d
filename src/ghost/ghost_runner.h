#pragma once
// The record run racing the player: a translucent copy of the ball, turned round the tunnel to
// where the record run's ball was at the distance the player has reached. Shown during a run while
// the record run's track lasts and the player's ghost choice is on; hidden in the menus.
#include <glm/gtc/quaternion.hpp>

#include <memory>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "replay/ghost_track.h"

namespace engine {
class Node;
class Scene;
}

namespace Varnel::Kestrune {

class GhostRunner : public engine::ComponentOf<GhostRunner> {
 public:
  static constexpr float kAlpha = 0.35f;

  replay::GhostTrack track;

  // Builds the ghost's ball from the player's (its mesh, its material made translucent) as a child.
  void Start() override;
  void LateUpdate() override;
  [[nodiscard]] std::string_view typeName() const override { return "GhostRunner"; }
  // The ghost's angle round the tunnel in degrees, while it shows.
  [[nodiscard]] bool showing() const { return showing_; }
  [[nodiscard]] float angle() const { return angle_; }

 private:
  engine::Node* ball_ = nullptr;
  bool showing_ = false;
  float angle_ = 0.0f;
};

// The steering root's turn about the tunnel axis, degrees in [0, 360).
[[nodiscard]] float turnAboutAxis(const glm::quat& rotation);

// Adds the ghost (node "Ghost") to a built game scene with the record run's `track`.
GhostRunner* addGhost(engine::Scene& scene, replay::GhostTrack track);

}  // namespace Varnel::Kestrune
