#pragma once
// The ball shop: a menu screen listing five balls that saved crystals buy. Everything shown is
// read from the saved data at each redraw; a purchase writes back at once.
#include <array>
#include <cstdint>
#include <string_view>

#include "platform/core/object.h"
#include "shop/shop_catalog.h"
#include "ui/menu_screen.h"

namespace engine {
class KeyValueStore;
class Node;
}  // namespace engine
namespace engine::ui {
class Text;
}

class ShopMenu : public engine::ComponentOf<ShopMenu, Varnel::Kestrune::MenuScreen> {
 public:
  // The shop on screen, set by the creation step; the items reach it through this.
  static ShopMenu* instance;

  // The open item, if any. Leaving the shop leaves it open for the next visit.
  engine::Handle<engine::Node> currentOpenBallMenu;
  // Found at each redraw.
  engine::Handle<engine::ui::Text> GoldCountText;
  std::array<engine::Handle<engine::ui::Text>, shop::kBallCount> ballCountTexts;
  // Display copies of the saved values as last loaded; the saved keys are the truth.
  std::array<std::int32_t, shop::kBallCount> ballCounts{};
  const std::array<std::int32_t, shop::kBallCount> ballCosts = costs();
  std::int32_t goldCount = -1;  // until the first redraw
  std::int32_t currentBall = -1;  // the ball in use as last loaded; −1 the silver ball
  const std::array<std::string_view, shop::kBallCount> ballRemStr = countKeys();

  // Redraws from the saved data (the end of the show transition, a ball bought).
  void refreshUI();
  // Buys one of the open ball, when the last redraw's crystals cover its price.
  void boughtCurrentChoosenItem();
  // Rides the open ball when one is owned; on the ball already in use, goes back to the silver
  // ball. The player's ball takes the new look at once.
  void useCurrentChoosenItem();
  // Closes the open item.
  void backCurrentChoosenItem();
  // Back to the main menu through the game manager's closing fade.
  void backHome();
  // Escape closes the open ball first.
  bool OnBack() override;

  void Awake() override;
  void OnDestroy() override;
  [[nodiscard]] const engine::MethodTable& methods() const override;
  [[nodiscard]] std::string_view typeName() const override { return "ShopMenu"; }

  // Seconds between two steps of the crystal label's count.
  static constexpr float kCountStep = 0.1f;

 private:
  static constexpr std::array<std::int32_t, shop::kBallCount> costs() {
    std::array<std::int32_t, shop::kBallCount> c{};
    for (std::size_t i = 0; i < shop::kBallCount; ++i) c[i] = shop::kBalls[i].price;
    return c;
  }
  static constexpr std::array<std::string_view, shop::kBallCount> countKeys() {
    std::array<std::string_view, shop::kBallCount> k{};
    for (std::size_t i = 0; i < shop::kBallCount; ++i) k[i] = shop::kBalls[i].countKey.name;
    return k;
  }

  // Brings the label one step nearer `TargetNum` and schedules the next step; a newer call
  // replaces the schedule of an older one.
  void refreshGoldNum(engine::ui::Text* curNum, std::int32_t TargetNum);
  void showMessage(std::string_view message);
  // Shows each item's use control only for an owned ball, and marks the ball in use.
  void refreshUseControls();
  [[nodiscard]] engine::KeyValueStore* store() const;
};
