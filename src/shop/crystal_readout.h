#pragma once
// The HUD's count of crystals picked up in the current run, on a text label of its node.
#include <cstdint>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace engine::ui {
class Text;
}

namespace Varnel::Kestrune {

class CrystalReadout : public engine::ComponentOf<CrystalReadout> {
 public:
  void Start() override;
  // Rewrites the label only when the count changed.
  void Update() override;
  [[nodiscard]] std::string_view typeName() const override { return "CrystalReadout"; }

 private:
  engine::Handle<engine::ui::Text> label_;
  std::int32_t shown_ = -1;
};

}  // namespace Varnel::Kestrune
