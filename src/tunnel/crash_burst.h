#pragma once
// The ball bursting when a run crashes: a spray of debris in the ball's colour and a short shock
// ring around the place it hit, from two particle systems of its own children ("Debris", "Shock").
// It watches the player's crash flag, so the crash itself needs no knowledge of the effect.
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace engine::render {
class ParticleSystem;
}

namespace Varnel::Kestrune {

class PlayerControl;

class CrashBurst : public engine::ComponentOf<CrashBurst> {
 public:
  CrashBurst() = default;
  CrashBurst(const CrashBurst& other) : engine::ComponentOf<CrashBurst>(other) {}

  // Scene values: how many particles each burst throws.
  int debrisCount = 90;
  int shockCount = 64;

  // Throws the burst now, in the ball's present colour.
  void Burst();

  void Start() override;
  void Update() override;
  [[nodiscard]] std::string_view typeName() const override { return "CrashBurst"; }

 private:
  engine::Handle<engine::render::ParticleSystem> debris_;
  engine::Handle<engine::render::ParticleSystem> shock_;
  bool wasCrashed_ = false;
};

}  // namespace Varnel::Kestrune
