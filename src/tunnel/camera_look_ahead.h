#pragma once
// Aims the camera at a point ahead on the bent tunnel. Inside the tunnel the top of the view points
// to the tunnel axis; outside it points away from it.
#include <string_view>

#include "platform/core/component.h"

namespace Varnel::Kestrune {

class CameraLookAhead : public engine::ComponentOf<CameraLookAhead> {
 public:
  float lookatDist = 20.0f;  // metres ahead to focus on
  bool insideTunnel = true;

  [[nodiscard]] bool InsideTunnel() const { return insideTunnel; }
  void InsideTunnel(bool value) { insideTunnel = value; }

  void LateUpdate() override;
  [[nodiscard]] int executionOrder() const override { return engine::order::of("CameraLookAhead"); }
  [[nodiscard]] std::string_view typeName() const override { return "CameraLookAhead"; }
};

}  // namespace Varnel::Kestrune
