/*
 * Checks the HUD's readout formatting on its own, then its behaviour inside a small menu scene.
 * The fixture builds the nodes by name, adds the HUD last and starts the scene; tests then call
 * Show, Hide or OnNewRecord and let time pass before reading positions, scales and alpha. Movement
 * and fades run through the scene's tweener, so registered tweens can be counted, and the platform
 * setting decides whether the arrow hint plays.
 */
#include "menu_fixture.h"
#include "platform/core/platform_info.h"
#include "tween/simple_tweener.h"
#include "ui/hud.h"

using Varnel::Kestrune::HUD;

TEST(HudFormat, OneDecimalRoundedWithTheUnit) {
  struct Case {
    float value;
    const char* distance;
    const char* speed;
  };
  // 0.25 is exact in binary, so 0.3 shows that halves round up, where rounding to even would give
  // 0.2. 99.96 carries into a new digit, and -0.01 must lose its sign instead of reading -0.0.
  const Case cases[] = {
      {12.34f, "12.3米", "12.3米/秒"}, {0.0f, "0.0米", "0.0米/秒"},     {0.25f, "0.3米", "0.3米/秒"},
      {0.04f, "0.0米", "0.0米/秒"},    {99.96f, "100.0米", "100.0米/秒"}, {1234.5f, "1234.5米", "1234.5米/秒"},
      {-0.01f, "0.0米", "0.0米/秒"},
  };
  // One string serves every call, so the formatters must replace its contents rather than append
  // to them.
  std::string out;
  for (const auto& c : cases) {
    HUD::formatDistance(c.value, out);
    EXPECT_EQ(out, c.distance) << c.value;
    HUD::formatSpeed(c.value, out);
    EXPECT_EQ(out, c.speed) << c.value;
  }
}

class HudTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    addGameObjects();
    hudNode = rectNode("HUD", canvasNode);
    hudNode->addComponent<engine::ui::UIGroup>();
    auto panel = [&](const char* name, const char* labelName, glm::vec2 anchor) {
      engine::Node* p = scene->createNode(name, hudNode);
      p->addComponent<engine::ui::RectTransform>()->place(anchor, {200, 80});
      return label(labelName, p);
    };
    distance = panel("DistancePanel", "Distance", {0, 1});
    speed = panel("SpeedPanel", "Speed", {1, 1});
    for (const char* name : {"LeftArrow", "RightArrow"}) {
      engine::Node* arrow = scene->createNode(name, hudNode);
      arrow->addComponent<engine::ui::RectTransform>()->place({0.5f, 0}, {80, 80});
      arrow->addComponent<engine::ui::Image>();
    }
    hud = hudNode->addComponent<HUD>();
    start();
    frames(1);
  }
  void TearDown() override {
    // The platform setting outlives the fixture, so a phone chosen by one test would otherwise
    // carry over into the next.
    engine::setPlatform({});
    MenuFixture::TearDown();
  }
  glm::vec2 anchored(const char* path) const {
    return hudNode->find(path)->getComponent<engine::ui::RectTransform>()->anchoredPosition();
  }
  float alpha() const { return hudNode->getComponent<engine::ui::UIGroup>()->alpha; }
  std::size_t tweens() const {
    auto* t = Varnel::SimpleTween::SimpleTweener::Find(*scene);
    // The tweener is created by the first tween, so its absence counts as zero.
    return t ? t->registeredCount() : 0;
  }

  engine::Node* hudNode = nullptr;
  engine::ui::Text* distance = nullptr;
  engine::ui::Text* speed = nullptr;
  HUD* hud = nullptr;
};

TEST_F(HudTest, RefreshesItsReadoutsEveryFrameEvenWhileHidden) {
  EXPECT_EQ(alpha(), 0.0f);
  levelManager->zOffset = 12.34f;
  // A crashed player reads as speed 0, while the distance still follows the level's offset.
  player->crashed = true;
  frames(1);
  EXPECT_EQ(distance->text(), "12.3米");
  EXPECT_EQ(speed->text(), "0.0米/秒");
}

TEST_F(HudTest, ShowSlidesThePanelsInAndOnADesktopSwitchesTheArrowsOff) {
  const std::size_t before = tweens();
  hud->Show();
  // Compared with the count before Show, so tweens already running do not matter. Arrow hint
  // tweens would raise the difference above three.
  EXPECT_EQ(tweens() - before, 3u) << "two slides and the fade only";
  EXPECT_FALSE(hudNode->find("LeftArrow")->activeSelf());
  EXPECT_FALSE(hudNode->find("RightArrow")->activeSelf());
  // Read with no frame in between: Show itself puts the panels at their starting offsets, so they
  // do not flash at their resting place.
  EXPECT_EQ(anchored("DistancePanel"), glm::vec2(-80, 0));
  EXPECT_EQ(anchored("SpeedPanel"), glm::vec2(80, 0));
  seconds(0.5f);
  frames(1);
  EXPECT_EQ(anchored("DistancePanel"), glm::vec2(0, 0));
  EXPECT_EQ(anchored("SpeedPanel"), glm::vec2(0, 0));
  EXPECT_EQ(alpha(), 1.0f);
}

// Hide comes 0.2 s into the show, with its tweens still running. If these were not cancelled, both
// sets would write the same positions and alpha.
TEST_F(HudTest, AHideSoonAfterAShowWins) {
  hud->Show();
  seconds(0.2f);
  hud->Hide();
  seconds(0.6f);
  EXPECT_EQ(alpha(), 0.0f);
  EXPECT_EQ(anchored("DistancePanel"), glm::vec2(-80, 0));
  EXPECT_EQ(anchored("SpeedPanel"), glm::vec2(80, 0));
}

TEST_F(HudTest, NothingMovesWhileGameTimeStandsStill) {
  hud->Show();
  scene->setTimeScale(0.0f);
  seconds(1.0f);
  EXPECT_EQ(alpha(), 0.0f);
  EXPECT_EQ(anchored("DistancePanel"), glm::vec2(-80, 0));
  scene->setTimeScale(1.0f);
  seconds(0.6f);
  EXPECT_EQ(alpha(), 1.0f);
}

TEST_F(HudTest, TheRecordKickEndsAtTheScaleBeforeIt) {
  // A scale other than 1 tells a return to the previous scale apart from a reset to the default.
  distance->node().setLocalScale(glm::vec3(1.2f));
  hud->OnNewRecord();
  seconds(0.15f);
  EXPECT_GT(distance->node().localScale().x, 1.45f);
  seconds(0.4f);
  EXPECT_NEAR(distance->node().localScale().x, 1.2f, 1e-5f);
}

TEST_F(HudTest, OnAPhoneWithTouchSteeringTheArrowHintPlaysAndASecondShowRestartsIt) {
  // Set before Show, which chooses between playing the arrow hint and switching the arrows off.
  engine::setPlatform({engine::Os::Android, true});
  player->inputMode = Varnel::Kestrune::MobileInputMode::Touch;
  auto* left = hudNode->find("LeftArrow");
  auto* leftImage = left->getComponent<engine::ui::Image>();
  hud->Show();
  EXPECT_TRUE(left->activeSelf());
  EXPECT_EQ(anchored("LeftArrow"), glm::vec2(0, 180));
  EXPECT_EQ(leftImage->color, glm::vec4(1.0f));
  seconds(0.3f);
  EXPECT_EQ(anchored("LeftArrow"), glm::vec2(0, 180)) << "the slide waits 0.3 s";
  // 0.85 s after the show the slide has ended, the right arrow mirroring the left, and growing has
  // not begun.
  seconds(0.55f);
  EXPECT_EQ(anchored("LeftArrow"), glm::vec2(150, 180));
  EXPECT_EQ(anchored("RightArrow"), glm::vec2(-150, 180));
  EXPECT_EQ(left->localScale(), glm::vec3(1.0f));
  seconds(1.0f);  // 1.85 s: a second show (a quick continue) before the first hint has played
  hud->Show();
  // The second show puts the arrow back at its starting place and size at once, even though the
  // first hint is still pending.
  EXPECT_EQ(anchored("LeftArrow"), glm::vec2(0, 180));
  EXPECT_EQ(left->localScale(), glm::vec3(1.0f));
  seconds(0.5f);  // 2.35 s: the first hint's grow-and-fade plays at its own time
  EXPECT_GT(left->localScale().x, 1.2f);
  EXPECT_LT(leftImage->color.a, 0.9f);
  // Makes 2.65 s since the second show, just past the end of its hint.
  seconds(2.15f);  // the second hint ends 2.6 s after the second show
  EXPECT_NEAR(left->localScale().x, 2.0f, 1e-4f);
  EXPECT_NEAR(leftImage->color.a, 0.0f, 1e-4f);
}
