/*
 * Combines the settings of the enabled groups on a node and its ancestors by walking the parent
 * links on each call; with none enabled, the results are 1 and true.
 */
#include "platform/ui/ui_group.h"

#include <algorithm>

#include "platform/core/node.h"

namespace engine::ui {

float groupAlpha(const Node& n) {
  float a = 1.0f;
  // Groups at 0.5 and 0.5 give 0.25.
  for (const Node* cur = &n; cur; cur = cur->parent())
    if (auto* g = cur->getComponent<UIGroup>(); g && g->enabled()) a *= std::clamp(g->alpha, 0.0f, 1.0f);
  return a;
}

bool groupsBlockRaycasts(const Node& n) {
  for (const Node* cur = &n; cur; cur = cur->parent())
    if (auto* g = cur->getComponent<UIGroup>(); g && g->enabled() && !g->blocksRaycasts) return false;
  return true;
}

bool groupsInteractable(const Node& n) {
  for (const Node* cur = &n; cur; cur = cur->parent())
    if (auto* g = cur->getComponent<UIGroup>(); g && g->enabled() && !g->interactable) return false;
  return true;
}

}  // namespace engine::ui
