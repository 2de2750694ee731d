#pragma once
// The player's ball. It never moves forward: its speed drives the tunnel. Steering turns its parent
// node (the root) about the tunnel axis; every physics step a sphere cast just ahead collects
// interactables and crashes into everything else.
#include <glm/glm.hpp>

#include <cstdint>
#include <string_view>

#include "platform/core/component.h"

namespace engine {
class Node;
}
namespace engine::physics {
class PhysicsWorld;
}
namespace engine {
class UserSettings;
struct Touch;
}

namespace Varnel::Kestrune {

enum class MobileInputMode : std::int32_t { Touch = 0, Accelerometer = 1 };

class PlayerControl : public engine::ComponentOf<PlayerControl> {
 public:
  static constexpr float kMaxSpeedMultiplier = 2.0f;

  // Scene values.
  float baseSpeed = 60.0f;       // m/s at full acceleration and multiplier 1
  float baseSteerSpeed = 80.0f;  // degrees per second of the root at full input
  float accelTime = 5.0f;        // seconds for `acceleration` to grow by 1
  float collisionRadius = 0.5f;  // metres
  bool isInvincible = false;
  MobileInputMode inputMode = MobileInputMode::Accelerometer;
  float accelerometerSensitivity = 8.0f;  // 1 to 15

  // Found at scene start.
  int interactLayer = -1;
  engine::Node* root = nullptr;

  // Run state.
  float acceleration = 1.0f;
  float speedMultiplier = 1.0f;
  bool crashed = false;
  float invincibleTimer = 0.0f;
  float currentSteer = 0.0f;
  bool insideTunnel = true;

  // 0 once crashed; otherwise the ramped, multiplied base speed wandering by up to ±2 m/s.
  [[nodiscard]] float Speed() const;
  [[nodiscard]] float SteerSpeed() const;
  [[nodiscard]] float SpeedMultiplier() const { return speedMultiplier; }
  void SpeedMultiplier(float value);
  [[nodiscard]] bool InsideTunnel() const { return insideTunnel; }
  void InsideTunnel(bool value) { insideTunnel = value; }

  // A new run: half speed, no multiplier, upright, inside the tunnel.
  void Reset();
  // A continue: three-quarter speed and two seconds of invincibility.
  void Revive();

  // The probe's reach this physics step: a quarter more than one step of travel, plus the ball.
  [[nodiscard]] float ProbeLength(float dt) const;

  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  [[nodiscard]] std::string_view typeName() const override { return "PlayerControl"; }

 private:
  [[nodiscard]] float sampleSteering() const;
  // Left or right half of the screen: -1 or 1.
  [[nodiscard]] float touchSteering(const engine::Touch& touch) const;
  // Whether a UI element takes taps where the touch is.
  [[nodiscard]] bool overUi(const engine::Touch& touch) const;
  void probe(float dt);
  void crash();

  engine::physics::PhysicsWorld* physics_ = nullptr;
  // The player's steering sensitivity, when the application keeps one.
  const engine::UserSettings* settings_ = nullptr;
  struct UiProbe {
    int fingerId = -1;
    glm::vec2 position{0.0f};
    bool overUi = false;
  };
  mutable UiProbe uiProbe_;
};

}  // namespace Varnel::Kestrune
