#pragma once
// UI groups: opacity multiplied down the tree, pointer blocking and interactability for a whole
// subtree (a screen, a description panel, the fader).
#include "platform/core/component.h"

namespace engine::ui {

class UIGroup : public ComponentOf<UIGroup> {
 public:
  [[nodiscard]] std::string_view typeName() const override { return "UIGroup"; }

  float alpha = 1.0f;           // multiplied with every group above
  bool blocksRaycasts = true;   // false: nothing in the subtree receives pointer events
  bool interactable = true;     // false: buttons and entries in the subtree ignore input
};

// The product of the opacities of every group on `n` and its ancestors.
[[nodiscard]] float groupAlpha(const Node& n);
// Whether every group on `n` and its ancestors lets pointer events through to the subtree.
[[nodiscard]] bool groupsBlockRaycasts(const Node& n);
[[nodiscard]] bool groupsInteractable(const Node& n);

}  // namespace engine::ui
