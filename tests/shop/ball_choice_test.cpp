// Choosing the ball to ride: the shop's use control on an owned ball, going back to the silver
// ball, the saved choice and how the player's ball wears it.
#include <climits>

#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/primitives.h"
#include "platform/render/trail_renderer.h"
#include "shop/ball_choice.h"
#include "shop/player_ball_look.h"
#include "shop_fixture.h"

namespace {

namespace R = engine::render;

// Fixture and tests for which ball the player rides, checked at three places that must agree: the
// saved "currentBall" value, the shop's use controls and badges, and the material and trail on the
// player's ball. Each test seeds the store and, where the worn look matters, calls buildPlayer()
// before start(), so the first look comes from the saved choice. Taps made through open() and
// use() then have to reach the store, the labels and the ball together.
class BallChoice : public ShopFixture {
 protected:
  // The player's ball with a distinct material per look; the shop's balls leave a trail.
  void buildPlayer() {
    engine::Node* player = scene->createNode("Player");
    renderer = player->addComponent<R::MeshRenderer>(R::makeSphere(0.5f), nullptr);
    trail = player->addComponent<R::TrailRenderer>();
    look = player->addComponent<PlayerBallLook>();
    // Looks are indexed one above the ball: the silver ball wears look 0, ball 0 wears look 1 and
    // ball 2 wears look 3. Only look 0 gets an all-zero trail colour, and with it the tests expect
    // the trail to be disabled.
    for (std::size_t i = 0; i < look->looks.size(); ++i)
      look->looks[i] = {std::make_shared<R::Material>(R::ShaderKind::Ball, "look" + std::to_string(i)),
                        i == 0 ? glm::vec4(0.0f) : glm::vec4(1.0f)};
  }
  // Needs buildPlayer() first, and a look already applied: the renderer is created with a null
  // material, so before that there is no name to read.
  [[nodiscard]] std::string worn() const { return renderer->sharedMaterial()->name(); }
  [[nodiscard]] bool shown(std::size_t i) const { return useButtons[i]->activeSelf(); }
  // Searches just the 20 latest log lines, so a check repeated in a loop must clear the captured
  // log first or it would find the previous round's warning.
  [[nodiscard]] bool warned(std::string_view what) const {
    for (const auto& line : engine::log::recent(20))
      if (line.level == engine::log::Level::Warning && line.text.find(what) != std::string::npos) return true;
    return false;
  }

  // Null until buildPlayer() runs; tests about the shop alone leave them so.
  R::MeshRenderer* renderer = nullptr;
  R::TrailRenderer* trail = nullptr;
  PlayerBallLook* look = nullptr;
};

TEST_F(BallChoice, AFreshStoreRidesTheSilverBallAndOffersNothingToUse) {
  buildPlayer();
  start();
  redraw();
  EXPECT_EQ(shop::chosenBall(*store), shop::kSilverBall);
  EXPECT_EQ(look->wornBall(), shop::kSilverBall);
  EXPECT_EQ(worn(), "look0");
  EXPECT_FALSE(trail->enabled()) << "the silver ball leaves no trail";
  for (std::size_t i = 0; i < 5; ++i) EXPECT_FALSE(shown(i)) << kItemNames[i];
  // Even called without its control, an unowned ball is not ridden.
  open(1);
  // Item 1 is open but its count was never stored, so the call must be refused without saving
  // anything.
  shop->useCurrentChoosenItem();
  EXPECT_TRUE(store->all().empty()) << "reading the choice never writes it";
}

TEST_F(BallChoice, AnOwnedBallIsRiddenAndTappingItsInUseGoesBackToSilver) {
  store->setInt("acBallCount", 1);
  store->setInt("redBallCount", 2);
  buildPlayer();
  start();
  redraw();
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(shown(i), i == 0 || i == 2) << kItemNames[i];

  open(2);
  EXPECT_EQ(use(2), useButtons[2]);
  EXPECT_EQ(savedInt("currentBall"), 2);
  EXPECT_EQ(useLabels[2]->text(), "使用中");
  EXPECT_EQ(useLabels[0]->text(), "使用");
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(inUseBadges[i]->activeSelf(), i == 2) << kItemNames[i];
  EXPECT_TRUE(isOpen(2)) << "choosing leaves the item open, showing the ball in use";
  EXPECT_EQ(worn(), "look3") << "the player's ball changes at once";
  EXPECT_TRUE(trail->enabled());

  // Another owned ball takes over.
  open(0);
  EXPECT_EQ(use(0), useButtons[0]);
  EXPECT_EQ(savedInt("currentBall"), 0);
  EXPECT_EQ(useLabels[0]->text(), "使用中");
  EXPECT_EQ(useLabels[2]->text(), "使用");
  EXPECT_EQ(worn(), "look1");

  // The ball in use, tapped again: back to silver.
  EXPECT_EQ(use(0), useButtons[0]);
  // The fallback of 99 tells a saved silver choice from a missing key.
  EXPECT_EQ(store->getInt("currentBall", 99), shop::kSilverBall);
  EXPECT_EQ(message(), "已换回银球");
  EXPECT_EQ(useLabels[0]->text(), "使用");
  for (std::size_t i = 0; i < 5; ++i) EXPECT_FALSE(inUseBadges[i]->activeSelf()) << kItemNames[i];
  EXPECT_EQ(worn(), "look0");
  EXPECT_FALSE(trail->enabled());

  // Buying is untouched by the choice: counts, crystals and texts as before.
  EXPECT_EQ(ownLabels[0]->text(), "已拥有:1/5");
  EXPECT_EQ(ownLabels[2]->text(), "已拥有:2/5");
  EXPECT_FALSE(saved("goldCount"));
}

TEST_F(BallChoice, TheUseControlShowsOnceABallIsBought) {
  store->setInt("goldCount", 100);
  start();
  redraw();
  EXPECT_FALSE(shown(3));
  open(3);
  buy(3);
  EXPECT_EQ(savedInt("spriBallCount"), 1);
  EXPECT_TRUE(shown(3));
  EXPECT_EQ(useLabels[3]->text(), "使用");
  EXPECT_FALSE(saved("currentBall")) << "buying does not ride the ball";
}

TEST_F(BallChoice, AStoredChoiceThatNamesNoBallRidesSilverWithAWarning) {
  // 5 is just past the last ball and -2 just below silver; the two extremes catch range checks
  // whose arithmetic would overflow.
  for (const int stored : {5, 6, -2, 1000, INT_MIN, INT_MAX}) {
    engine::log::clearCaptured();
    store->setInt("currentBall", stored);
    EXPECT_EQ(shop::chosenBall(*store), shop::kSilverBall) << stored;
    EXPECT_TRUE(warned("currentBall")) << stored;
    // The fallback 0 is not among the stored values, so a deleted key would fail here too.
    EXPECT_EQ(store->getInt("currentBall", 0), stored) << "the store is left as it is";
  }
  for (const int stored : {-1, 0, 4}) {
    engine::log::clearCaptured();
    store->setInt("currentBall", stored);
    EXPECT_EQ(shop::chosenBall(*store), stored);
    EXPECT_FALSE(warned("currentBall")) << stored;
  }

  // The player's ball and the shop read it the same way.
  store->setInt("currentBall", 7);
  // Ball 4 is owned so that its use control has a reason to show; its label must still offer the
  // ball rather than mark it in use.
  store->setInt("movBallCount", 1);
  buildPlayer();
  start();
  redraw();
  EXPECT_EQ(look->wornBall(), shop::kSilverBall);
  EXPECT_EQ(worn(), "look0");
  EXPECT_EQ(useLabels[4]->text(), "使用");
}

TEST_F(BallChoice, TheTrailSlidesBackWithTheTunnelAndIsClearedWhenTheBallChanges) {
  store->setInt("boomBallCount", 1);
  store->setInt("currentBall", 1);
  buildPlayer();
  start();
  EXPECT_EQ(look->wornBall(), 1);
  EXPECT_EQ(worn(), "look2");
  ASSERT_TRUE(trail->enabled());
  frames(3);
  // Makes sure there are points to lose, otherwise the zero count below would prove nothing.
  EXPECT_GE(trail->pointCount(), 1);
  trail->shift({0.0f, 0.0f, -1.0f});
  // The saved choice is still ball 1, so applying a look clears the trail even when the ball stays
  // the same.
  look->ApplyChosenBall();
  EXPECT_EQ(trail->pointCount(), 0) << "no streak left over from the last look";
}

}  // namespace
