#include "shop/crystal_readout.h"

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/ui/text.h"
#include "shop/crystal.h"

namespace Varnel::Kestrune {

void CrystalReadout::Start() {
  label_ = node().getComponent<engine::ui::Text>();
  if (!label_) engine::log::warn("CrystalReadout on '{}' needs a text label on the same node", node().name());
}

void CrystalReadout::Update() {
  const std::int32_t count = RunCrystals::Count();
  if (count == shown_ || !label_) return;
  shown_ = count;
  // Only on a pickup or a new run, never per frame.
  label_->setText(std::to_string(count));
}

}  // namespace Varnel::Kestrune
