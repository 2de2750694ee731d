/*
 * Opens and closes one ball of the list. A tap closes the item ShopMenu has on record, opens this
 * one and then records it for the next tap. control() changes the look alone; keeping the record
 * is the caller's job.
 */
#include "shop/shop_item_view.h"

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/ui/ui_animator.h"
#include "platform/ui/ui_group.h"
#include "shop/shop_catalog.h"
#include "shop/shop_menu.h"

engine::ui::UIGroup* shopItemView::desc() const {
  engine::Node* panel = node().find(shop::kDescPanel);
  engine::ui::UIGroup* group = panel ? panel->getComponent<engine::ui::UIGroup>() : nullptr;
  if (!group)
    engine::log::warn("shop item '{}' has no \"{}\" child with a UI group; its buy and close controls cannot show",
                      node().name(), shop::kDescPanel);
  return group;
}

void shopItemView::OnPointerClick(const engine::ui::PointerEvent&) {
  ShopMenu* shop = ShopMenu::instance;
  if (!shop) return;
  engine::Node* open = shop->currentOpenBallMenu.get();
  if (open == &node()) return;
  if (open)
    if (auto* other = open->getComponent<shopItemView>()) other->control(false);
  control(true);
  shop->currentOpenBallMenu = &node();
}

void shopItemView::control(bool open) {
  auto& animator = engine::ui::UIAnimator::of(scene());
  // Dropping the completion matters when closing mid-growth: it would otherwise turn raycasts back
  // on for a hidden panel.
  animator.stop(node());
  engine::ui::UIGroup* group = desc();
  if (open) {
    if (group) group->alpha = 1.0f;
    // Held as a handle and tested, since the panel may be gone by the time the growth ends.
    engine::Handle<engine::ui::UIGroup> panel(group);
    animator.scale(node(), glm::vec3(kOpenScale), kScaleSeconds).onComplete([panel] {
      if (panel) panel->blocksRaycasts = true;
    });
  } else {
    if (group) {
      group->blocksRaycasts = false;
      group->alpha = 0.0f;
    }
    animator.scale(node(), glm::vec3(1.0f), kScaleSeconds);
  }
}
