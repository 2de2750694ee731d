#pragma once
// An on/off switch: a click (or Return on the focus) flips it; its "Check" child shows while it
// is on.
#include <functional>
#include <vector>

#include "platform/ui/selectable.h"

namespace engine::ui {

class Toggle : public ComponentOf<Toggle, Selectable>, public PointerClickHandler {
 public:
  [[nodiscard]] std::string_view typeName() const override { return "Toggle"; }

  [[nodiscard]] bool isOn() const { return on_; }
  // Listeners run when it changed.
  void setIsOn(bool on);
  void setIsOnWithoutNotify(bool on);

  void addValueListener(std::function<void(bool)> listener) { listeners_.push_back(std::move(listener)); }

  void onPointerClick(const PointerEvent& event) override;
  bool submit() override;
  void Awake() override { show(); }

 private:
  void show();

  bool on_ = false;
  std::vector<std::function<void(bool)>> listeners_;
};

}  // namespace engine::ui
