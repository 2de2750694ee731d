/*
 * Checks timed animations of single UI elements: the message popup, the main menu's intro and the
 * squash of a pressed button. Each test builds the nodes its component works on, starts the scene
 * and compares rotation, opacity, position or scale at chosen moments. Much of the popup part is
 * about a message arriving while an earlier one is still running, where the old sequence must not
 * disturb the new one.
 */
#include "menu_fixture.h"
#include "ui/button_press_anim.h"
#include "ui/info_popup.h"
#include "ui/main_menu_anim.h"

using Varnel::Kestrune::InfoPopup;

// A popup with the Text child it writes to, started and stepped once so that it is at rest and
// transparent before each test.
class InfoPopupTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    engine::Node* n = scene->createNode("InfoPopup", canvasNode);
    n->addComponent<engine::ui::RectTransform>()->place({0.5f, 0.5f}, {500, 120});
    n->addComponent<engine::ui::UIGroup>();
    label("Text", n);
    popup = n->addComponent<InfoPopup>();
    start();
    frames(1);
  }
  // Signed x rotation of the popup: -90 is edge-on and 0 is flat. An angle reported as 270 reads
  // as -90.
  float flip() const {
    const float x = popup->node().localEulerAngles().x;
    return x > 180.0f ? x - 360.0f : x;
  }
  InfoPopup* popup = nullptr;
};

// With a 0.3 s fade and a 2 s hold the sequence is: flip in until 0.3 s, hold until 2.3 s, fade
// out until 2.6 s. The checks fall at 0.15, 0.35, 2.35 and 2.65 s, just off the boundaries.
TEST_F(InfoPopupTest, OneMessageFlipsInHoldsAndFadesOut) {
  EXPECT_EQ(popup->Alpha(), 0.0f);
  popup->ShowMessage("新纪录!", 2.0f, 0.3f);
  EXPECT_EQ(popup->Message(), "新纪录!");
  EXPECT_TRUE(popup->IsShowing());
  EXPECT_NEAR(flip(), -90.0f, 0.01f);
  seconds(0.15f);
  EXPECT_NEAR(flip(), -45.0f, 1.0f) << "the flip is linear";
  seconds(0.2f);
  EXPECT_EQ(popup->Alpha(), 1.0f);
  EXPECT_NEAR(flip(), 0.0f, 0.01f);
  seconds(2.0f);  // 2.35 s: fading out
  EXPECT_LT(popup->Alpha(), 1.0f);
  EXPECT_TRUE(popup->IsShowing());
  seconds(0.3f);  // 2.65 s
  EXPECT_EQ(popup->Alpha(), 0.0f);
  EXPECT_NEAR(flip(), -90.0f, 0.01f);
  EXPECT_FALSE(popup->IsShowing());
}

TEST_F(InfoPopupTest, ASecondMessageReplacesTheFirstAtOnce) {
  popup->ShowMessage("第一条", 2.0f, 0.3f);
  seconds(1.0f);
  popup->ShowMessage("第二条", 2.0f, 0.3f);
  EXPECT_EQ(popup->Message(), "第二条");
  EXPECT_NEAR(flip(), -90.0f, 0.01f) << "snaps edge-on and flips in again";
  frames(1);
  EXPECT_EQ(popup->Alpha(), 1.0f) << "no visible fade: it rises from 1";
  seconds(0.3f);
  EXPECT_NEAR(flip(), 0.0f, 0.01f);
  // The first message would have ended 2.6 s after its own start, which is 1.6 s after the second
  // one. Full opacity at this point shows that its fade-out was cancelled.
  seconds(1.9f);  // 2.2 s after the second: still held (2 s from the end of its flip)
  EXPECT_EQ(popup->Alpha(), 1.0f);
  seconds(0.45f);
  EXPECT_EQ(popup->Alpha(), 0.0f);
  EXPECT_FALSE(popup->IsShowing());
}

TEST_F(InfoPopupTest, AMessageDuringTheFadeOutFadesInFromWhereItWas) {
  popup->ShowMessage("一", 0.5f, 0.3f);
  // Flip and hold end at 0.8 s and the fade-out at 1.1 s, so 0.95 s is about halfway through it.
  seconds(0.95f);  // in the fade-out
  const float partial = popup->Alpha();
  ASSERT_GT(partial, 0.0f);
  ASSERT_LT(partial, 1.0f);
  popup->ShowMessage("二", 2.0f, 0.3f);
  EXPECT_EQ(popup->Alpha(), partial);
  frames(1);
  EXPECT_GT(popup->Alpha(), partial);
  EXPECT_LT(popup->Alpha(), 1.0f);
}

TEST_F(InfoPopupTest, ZeroHoldIsVisibleForTwoFadesAndALaterMessageStartsClean) {
  popup->ShowMessage("一", 0.0f, 0.3f);
  seconds(0.3f);
  frames(1);
  EXPECT_GT(popup->Alpha(), 0.6f) << "at its peak, already turning back";
  EXPECT_TRUE(popup->IsShowing());
  seconds(0.3f);
  frames(1);
  EXPECT_EQ(popup->Alpha(), 0.0f);
  EXPECT_FALSE(popup->IsShowing());
  popup->ShowMessage("二", 2.0f, 0.3f);
  seconds(0.3f);
  frames(1);
  EXPECT_EQ(popup->Alpha(), 1.0f);
  EXPECT_EQ(popup->Message(), "二");
}

// Unlike the menu screens, the popup runs on scaled time: a message given during a pause stays
// transparent but counts as showing until time moves again.
TEST_F(InfoPopupTest, StandsStillWhilePaused) {
  popup->ShowMessage("暂停", 2.0f, 0.3f);
  scene->setTimeScale(0.0f);
  seconds(1.0f);
  EXPECT_EQ(popup->Alpha(), 0.0f);
  EXPECT_TRUE(popup->IsShowing());
}

class MainMenuAnimTest : public MenuFixture {};

// The intro runs in sequence: the logo moves and shrinks until 0.6 s, the start button slides in
// until 0.9 s and the exit button until 1.2 s. Each check also confirms that the next element has
// not begun to move.
TEST_F(MainMenuAnimTest, LogoThenStartThenExit) {
  engine::Node* menu = rectNode("MainMenu", canvasNode);
  engine::Node* panel = rectNode("Panel", menu);
  engine::Node* logo = scene->createNode("LogoImage", panel);
  logo->addComponent<engine::ui::RectTransform>()->place({0.5f, 0.5f}, {400, 200}, {0, 300});
  logo->addComponent<engine::ui::Image>();
  auto button = [&](const char* name, float y) {
    engine::Node* b = scene->createNode(name, panel);
    b->addComponent<engine::ui::RectTransform>()->place({0.5f, 0.5f}, {300, 90}, {0, y});
    b->addComponent<engine::ui::UIGroup>()->alpha = 0.0f;
    return b;
  };
  engine::Node* startButton = button("StartButton", -100);
  engine::Node* exitButton = button("ExitButton", -220);
  auto* anim = menu->addComponent<MainMenuAnim>();
  // Read before start, because start already shifts the buttons 100 units to the left; these are
  // the places they must slide back to.
  const glm::vec3 startPos = startButton->localPosition(), exitPos = exitButton->localPosition();
  start();
  ASSERT_EQ(anim->ButtonCGOriPos.size(), 2u);
  EXPECT_EQ(anim->ButtonCGOriPos[0], startPos);
  EXPECT_EQ(startButton->localPosition(), startPos - glm::vec3(100, 0, 0));

  seconds(0.6f);
  EXPECT_EQ(logo->localPosition(), glm::vec3(0, 115, 0));
  EXPECT_EQ(logo->localScale(), glm::vec3(0.6f));
  EXPECT_EQ(startButton->getComponent<engine::ui::UIGroup>()->alpha, 0.0f);
  seconds(0.3f);
  EXPECT_EQ(startButton->localPosition(), startPos);
  EXPECT_EQ(startButton->getComponent<engine::ui::UIGroup>()->alpha, 1.0f);
  EXPECT_EQ(exitButton->localPosition(), exitPos - glm::vec3(100, 0, 0));
  seconds(0.3f);
  EXPECT_EQ(exitButton->localPosition(), exitPos);
  EXPECT_EQ(exitButton->getComponent<engine::ui::UIGroup>()->alpha, 1.0f);
}

class ButtonPressAnimTest : public MenuFixture {};

TEST_F(ButtonPressAnimTest, SquashWhileHeldAndEveryReleaseEndsAtTheOriginalScale) {
  engine::Node* b = scene->createNode("Button", canvasNode);
  b->addComponent<engine::ui::RectTransform>()->place({0, 0}, {200, 100}, {360, 640}, {0.5f, 0.5f});
  b->addComponent<engine::ui::Image>();
  // A scale other than 1 shows that the effect is relative: held is 0.9 × 1.5 = 1.35, the rebound
  // peaks at 1.1 × 1.5 = 1.65, and rest is 1.5 again.
  b->setLocalScale(glm::vec3(1.5f));
  b->addComponent<buttonPressAnim>();
  start();
  events->pointerDown({360, 640});
  seconds(0.3f);
  EXPECT_NEAR(b->localScale().x, 1.35f, 1e-5f);
  events->pointerUp({360, 640});
  seconds(0.15f);
  EXPECT_NEAR(b->localScale().x, 1.65f, 1e-5f);
  seconds(0.1f);
  EXPECT_EQ(b->localScale(), glm::vec3(1.5f));

  // Quick taps in every rhythm.
  for (int gap : {0, 1, 5, 11}) {
    // The gaps are frames. For 11, the button is held 11 frames, released for 11 / 2 = 5 and
    // tapped again while the rebound is still running. If a press took the present scale as its
    // base, the button would drift away from 1.5 with each tap, hence the exact comparison.
    events->pointerDown({360, 640});
    frames(gap);
    events->pointerUp({360, 640});
    frames(gap / 2);
    events->pointerDown({360, 640});
    events->pointerUp({360, 640});
    seconds(0.5f);
    EXPECT_EQ(b->localScale(), glm::vec3(1.5f)) << gap;
  }
}
