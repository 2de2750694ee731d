/*
 * Draws the shop and carries out buying, choosing and closing for the item held in
 * currentOpenBallMenu, which shopItemView sets on a tap. refreshUI loads crystals, counts and the
 * chosen ball into the members, then redraws from them. Buying and choosing write to the store
 * first and call refreshUI afterwards, so the members are not adjusted by hand. An item's sibling
 * index picks its count and key, so the scene order must match kBalls.
 */
#include "shop/shop_menu.h"

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/store/key_value_store.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_animator.h"
#include "rules/saved_keys.h"
#include "shop/ball_choice.h"
#include "shop/player_ball_look.h"
#include "shop/shop_item_view.h"
#include "shop/shop_rules.h"
#include "ui/info_popup.h"

namespace K = Varnel::Kestrune;

ShopMenu* ShopMenu::instance = nullptr;

void ShopMenu::Awake() {
  MenuScreen::Awake();
  instance = this;
}

void ShopMenu::OnDestroy() {
  // Another shop may have registered since; only the one still registered clears the pointer.
  if (instance == this) instance = nullptr;
}

const engine::MethodTable& ShopMenu::methods() const {
  static const engine::MethodTable table = engine::MethodTable::of<ShopMenu>(
      {{"refreshUI", &ShopMenu::refreshUI},
       {"boughtCurrentChoosenItem", &ShopMenu::boughtCurrentChoosenItem},
       {"backCurrentChoosenItem", &ShopMenu::backCurrentChoosenItem},
       {"useCurrentChoosenItem", &ShopMenu::useCurrentChoosenItem},
       {"backHome", &ShopMenu::backHome}},
      &MenuScreen::methods());
  return table;
}

engine::KeyValueStore* ShopMenu::store() const {
  auto* s = scene().service<engine::KeyValueStore>();
  if (!s) engine::log::error("the shop needs the key-value store provided to the scene; nothing is read or saved");
  return s;
}

namespace {

engine::ui::Text* labelAt(engine::Node& under, std::string_view path) {
  engine::Node* n = under.find(path);
  engine::ui::Text* text = n ? n->getComponent<engine::ui::Text>() : nullptr;
  if (!text) engine::log::warn("shop: no text label at \"{}/{}\"", under.name(), path);
  return text;
}

}  // namespace

void ShopMenu::refreshUI() {
  engine::KeyValueStore* saved = store();
  if (!saved) return;
  GoldCountText = labelAt(node(), shop::kGoldLabelPath);
  for (std::size_t i = 0; i < shop::kBallCount; ++i) {
    engine::Node* item = node().find(shop::kBalls[i].itemPath);
    if (!item) {
      engine::log::warn("shop: no ball item at \"{}/{}\"", node().name(), shop::kBalls[i].itemPath);
      // Dropped so that the loop below cannot write to a label found in an earlier redraw.
      ballCountTexts[i] = nullptr;
      continue;
    }
    ballCountTexts[i] = labelAt(*item, shop::kOwnCountLabel);
    if (auto* view = item->getComponent<shopItemView>()) view->cost = ballCosts[i];
  }
  goldCount = K::Load(*saved, K::SavedKeys::GoldCount);
  for (std::size_t i = 0; i < shop::kBallCount; ++i) ballCounts[i] = saved->getInt(ballRemStr[i], 0);
  // Counts and chosen ball must both be loaded before refreshUseControls, which decides from these
  // members.
  currentBall = shop::chosenBall(*saved);
  refreshGoldNum(GoldCountText.get(), goldCount);
  for (std::size_t i = 0; i < shop::kBallCount; ++i)
    if (auto* label = ballCountTexts[i].get()) label->setText(shop::ownedLabel(ballCounts[i]));
  refreshUseControls();
}

void ShopMenu::refreshUseControls() {
  for (std::size_t i = 0; i < shop::kBallCount; ++i) {
    engine::Node* item = node().find(shop::kBalls[i].itemPath);
    if (!item) continue;
    // For the silver ball currentBall is −1, which equals no index, so no item is marked.
    const bool inUse = static_cast<std::int32_t>(i) == currentBall;
    if (engine::Node* badge = item->find(shop::kInUseBadge)) badge->setActive(inUse);
    engine::Node* use = item->find(shop::kUseButton);
    if (!use) continue;  // a shop without the control sells, and the silver ball is ridden
    use->setActive(ballCounts[i] >= 1);
    engine::Node* labelNode = use->find(shop::kUseButtonLabel);
    if (auto* label = labelNode ? labelNode->getComponent<engine::ui::Text>() : nullptr)
      label->setText(std::string(inUse ? shop::kInUse : shop::kUse));
  }
}

// Moves the label at once by one step and leaves the rest to the scheduled calls. From "200"
// towards 150 it shows 175, 162, 156, 153, 151 and 150, with kCountStep between them. A label that
// holds no whole number jumps straight to the target.
void ShopMenu::refreshGoldNum(engine::ui::Text* curNum, std::int32_t TargetNum) {
  if (!curNum) return;
  const std::optional<std::int32_t> shown = shop::parseShownGold(curNum->text());
  const std::int32_t next = shown ? shop::nextShownGold(*shown, TargetNum) : TargetNum;
  if (!shown || next != *shown) curNum->setText(std::to_string(next));
  // The schedule is an animation of the shop's own scale to where it already is: a newer one
  // replaces it, completion and all, so a newer redraw supersedes an unfinished count.
  auto& animator = engine::ui::UIAnimator::of(scene());
  if (next == TargetNum) {
    // An older count with another target may still be scheduled; unless stopped, it would move the
    // label away again.
    animator.stop(node());
    return;
  }
  // The step comes later, when the shop or its label may be gone, so both are held as handles and
  // tested.
  engine::Handle<ShopMenu> self(this);
  engine::Handle<engine::ui::Text> label(curNum);
  animator.scale(node(), node().localScale(), kCountStep).onComplete([self, label, TargetNum] {
    if (self && label) self->refreshGoldNum(label.get(), TargetNum);
  });
}

void ShopMenu::showMessage(std::string_view message) {
  engine::Node* popupNode = scene().findNode("InfoPopup");
  auto* popup = popupNode ? popupNode->getComponent<K::InfoPopup>() : nullptr;
  if (!popup) {
    engine::log::warn("shop: no InfoPopup object to show \"{}\"", message);
    return;
  }
  popup->ShowMessage(std::string(message), 2.0f, 0.3f);
}

void ShopMenu::boughtCurrentChoosenItem() {
  engine::Node* open = currentOpenBallMenu.get();
  if (!open) return;
  auto* view = open->getComponent<shopItemView>();
  const std::size_t index = open->siblingIndex();
  // ballCounts and ballRemStr are indexed with this below, so a sibling beyond the five is turned
  // away here.
  if (!view || index >= shop::kBallCount) {
    engine::log::warn("shop: the open item '{}' is not one of the five balls", open->name());
    return;
  }
  // Buying before the first redraw would price the ball at the unset −1 and overwrite the saved
  // crystals with the unset count: draw first.
  if (goldCount < 0 || view->cost < 0) refreshUI();
  engine::KeyValueStore* saved = store();
  // The cost can still be −1 when refreshUI did not find this item by its path in kBalls.
  if (!saved || view->cost < 0) return;

  // With 120 crystals, a price of 50 and 2 owned, this gives 70 crystals and 3 balls.
  const shop::Purchase p = shop::purchase(goldCount, view->cost, ballCounts[index]);
  if (!p.bought) {
    showMessage(shop::kNotEnoughCrystals);
    return;
  }
  // Both values go to the store before refreshUI, which loads them back into goldCount and
  // ballCounts.
  K::Save(*saved, K::SavedKeys::GoldCount, p.goldAfter);
  saved->setInt(ballRemStr[index], p.countAfter);
  showMessage(shop::kBought);
  // The look and the record are cleared together: an item closed but still recorded would ignore
  // the next tap on it.
  view->control(false);
  currentOpenBallMenu = nullptr;
  refreshUI();
}

void ShopMenu::useCurrentChoosenItem() {
  engine::Node* open = currentOpenBallMenu.get();
  if (!open) return;
  const std::size_t index = open->siblingIndex();
  if (index >= shop::kBallCount) {
    engine::log::warn("shop: the open item '{}' is not one of the five balls", open->name());
    return;
  }
  // Before the first redraw the counts are all 0, and an owned ball would be turned away below.
  if (goldCount < 0) refreshUI();
  engine::KeyValueStore* saved = store();
  if (!saved) return;
  // The control shows only on an owned ball, but a tap may come before a redraw hid it.
  if (ballCounts[index] < 1) return;
  const auto ball = static_cast<std::int32_t>(index);
  if (ball == currentBall) {
    shop::chooseBall(*saved, shop::kSilverBall);
    showMessage(shop::kBackToSilver);
  } else {
    shop::chooseBall(*saved, ball);
  }
  if (auto* look = scene().findComponent<PlayerBallLook>()) look->ApplyChosenBall();
  refreshUI();
}

void ShopMenu::backCurrentChoosenItem() {
  engine::Node* open = currentOpenBallMenu.get();
  if (!open) return;
  if (auto* view = open->getComponent<shopItemView>()) view->control(false);
  currentOpenBallMenu = nullptr;
}

// True means an open item took this call and was closed; false that there was nothing to close.
bool ShopMenu::OnBack() {
  if (!currentOpenBallMenu) return false;
  backCurrentChoosenItem();
  return true;
}

void ShopMenu::backHome() {
  if (!scene().sendMessage("GameManager", "OnCloseExchangeMenu"))
    engine::log::warn("shop: the GameManager object does not take \"OnCloseExchangeMenu\"; the shop stays");
}
