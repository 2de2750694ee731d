#pragma once
// The player's ball as chosen in the shop: the silver ball or one of the five bought ones, each
// with its own material (pattern and glow) and trail colour. The saved choice is read at scene
// start, whenever a run starts or the menus return, and when the shop changes it; the trail drifts
// back with the tunnel sliding past the ball.
#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "facade/game_facade.h"
#include "platform/core/component.h"
#include "shop/shop_catalog.h"

namespace engine::render {
class Material;
class MeshRenderer;
class TrailRenderer;
}  // namespace engine::render

class PlayerBallLook : public engine::ComponentOf<PlayerBallLook> {
 public:
  struct Look {
    std::shared_ptr<engine::render::Material> material;
    glm::vec4 trail{0.0f};  // the trail's colour at its head; alpha 0: no trail
  };
  // [0] the silver ball, [1 + i] the shop's ball i.
  using Looks = std::array<Look, 1 + shop::kBallCount>;

  // Scene values.
  Looks looks;
  // How much of the tunnel's slide the trail follows. All of it would lay the trail straight back
  // towards the camera, hidden under the ball; less keeps it short and lets it sweep out to the
  // side as the ball steers.
  float trailDrift = 0.3f;

  // Reads the saved choice and dresses the ball in it.
  void ApplyChosenBall();
  // The ball worn: −1 the silver ball, 0 to 4 the shop's.
  [[nodiscard]] std::int32_t wornBall() const { return worn_; }

  void Start() override;
  void Update() override;
  [[nodiscard]] std::string_view typeName() const override { return "PlayerBallLook"; }

 private:
  engine::render::MeshRenderer* renderer_ = nullptr;
  engine::render::TrailRenderer* trail_ = nullptr;
  std::int32_t worn_ = -1;
  Varnel::Kestrune::GameState lastState_ = Varnel::Kestrune::GameState::InMenus;
  float lastDistance_ = 0.0f;
};
