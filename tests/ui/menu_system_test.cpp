/*
 * Steps a MenuSystem and its screens through fixed frames and checks which screen is active, how
 * opaque it is, how far its panel has swung and when callbacks run. Most tests go through the
 * system, which keeps a history stack and hides the current screen before showing the next; a few
 * call Show and Hide on a screen directly to look at one transition alone. Times in the tests are
 * turned into whole frames of 1/60 s, so 0.25 s is 15 frames. The last test builds its own scene
 * because it needs a different set of nodes before the scene starts.
 */
#include <stdexcept>

#include "menu_fixture.h"
#include "platform/ui/selectable.h"
#include "ui/hud.h"
#include "ui/menu_system.h"

using Varnel::Kestrune::MenuScreen;
using Varnel::Kestrune::MenuSystem;
using Varnel::Kestrune::TransitionDirection;

// Two screens and the system that manages them, already started. The screens are in the scene
// before the system starts, because registration is finished by the time start() returns.
class MenuSystemTest : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    a = screen("A");
    b = screen("B");
    system = scene->createNode("MenuSystem")->addComponent<MenuSystem>();
    start();
    frames(1);  // start steps: every screen but the current one is deactivated
  }
  static float alpha(MenuScreen* s) { return s->CanvasGroup()->alpha; }
  // Folds the panel's x rotation from 0..360 into -180..180, so that 350 reads as -10 and a small
  // overshoot past flat does not look like a nearly full turn. The screen must have a child named
  // Panel.
  static float swing(MenuScreen* s) {
    const float x = s->node().find("Panel")->localEulerAngles().x;
    return x > 180.0f ? x - 360.0f : x;
  }
  // Screen names from oldest to newest; the last one is the screen on show. A name can occur
  // twice, since the same screen can be stacked on itself.
  std::vector<std::string> history() const {
    std::vector<std::string> out;
    for (const auto& h : system->screenHistory) out.push_back(h->node().name());
    return out;
  }
  MenuScreen* a = nullptr;
  MenuScreen* b = nullptr;
  MenuSystem* system = nullptr;
};

TEST_F(MenuSystemTest, RegistersScreensByNameAndDeactivatesThemAtStart) {
  EXPECT_EQ(system->GetScreen("A"), a);
  EXPECT_EQ(system->GetScreen("B"), b);
  // An unknown name throws instead of giving null, so callers of GetScreen need no null check but
  // do have to know the name.
  EXPECT_THROW((void)system->GetScreen("Nope"), std::out_of_range);
  EXPECT_FALSE(a->node().activeSelf());
  EXPECT_FALSE(b->node().activeSelf());
  EXPECT_EQ(alpha(a), 0.0f);
  EXPECT_EQ(system->CurrentScreen(), nullptr);
}

TEST_F(MenuSystemTest, AFirstScreenFadesInWhileItsPanelSwingsFlat) {
  int done = 0;
  system->ShowScreen(a, 0.5f, [&] { ++done; });
  EXPECT_EQ(history(), (std::vector<std::string>{"A"}));
  EXPECT_TRUE(a->node().activeSelf());
  EXPECT_NEAR(swing(a), 90.0f, 0.01f) << "starts edge-on at once";
  seconds(0.25f);
  EXPECT_GT(alpha(a), 0.5f);  // ease-out: past halfway at half time
  EXPECT_LT(alpha(a), 1.0f);
  EXPECT_GT(swing(a), 0.0f);
  EXPECT_LT(swing(a), 45.0f);
  EXPECT_EQ(done, 0);
  seconds(0.25f);
  EXPECT_EQ(alpha(a), 1.0f);
  EXPECT_NEAR(swing(a), 0.0f, 0.01f);
  EXPECT_EQ(done, 1);
}

// The two fades run one after the other: A's hide takes 0.5 s, then B's show takes another 0.5 s.
// The history already changes inside the call, ahead of anything visible.
TEST_F(MenuSystemTest, ShowingAnotherScreenHidesTheCurrentOneFirst) {
  system->ShowScreen(a, 0.0f, nullptr);
  int done = 0;
  system->ShowScreen(b, 0.5f, [&] { ++done; });
  EXPECT_EQ(history(), (std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(b->node().activeSelf()) << "B waits for A's fade-out";
  seconds(0.25f);
  EXPECT_LT(alpha(a), 1.0f);
  EXPECT_GT(swing(a), 45.0f);
  seconds(0.25f);
  EXPECT_FALSE(a->node().activeSelf());
  EXPECT_TRUE(b->node().activeSelf());
  // 15 + 15 + 27 frames make 57 of the 60 that the two fades need, so the callback must still be
  // waiting; the next 3 frames complete it.
  seconds(0.45f);
  EXPECT_EQ(done, 0);
  seconds(0.05f);
  EXPECT_EQ(done, 1) << "the callback runs 1 s after the call";
  EXPECT_EQ(alpha(b), 1.0f);
}

// Showing the current screen is not a no-op. It pushes a second entry, hides the screen for 0.3 s
// and shows it for 0.3 s, and a later GoBack pops one entry and replays the same screen in the
// same way.
TEST_F(MenuSystemTest, ShowingTheCurrentScreenAgainStacksItAndReplaysIt) {
  system->ShowScreen(a, 0.0f, nullptr);
  int done = 0;
  system->ShowScreen(a, 0.3f, [&] { ++done; });
  EXPECT_EQ(history(), (std::vector<std::string>{"A", "A"}));
  seconds(0.3f);
  EXPECT_TRUE(a->node().activeSelf()) << "deactivated and activated again in the same step";
  EXPECT_LT(alpha(a), 0.3f) << "fading in again from transparent";
  seconds(0.3f);
  EXPECT_EQ(alpha(a), 1.0f);
  EXPECT_EQ(done, 1);
  int back = 0;
  system->GoBack(0.3f, [&] { ++back; });
  EXPECT_EQ(history(), (std::vector<std::string>{"A"}));
  seconds(0.6f);
  EXPECT_EQ(back, 1);
  EXPECT_TRUE(a->node().activeSelf());
  EXPECT_EQ(alpha(a), 1.0f);
}

TEST_F(MenuSystemTest, GoBackAndExitAll) {
  system->ShowScreen(a, 0.0f, nullptr);
  system->ShowScreen(b, 0.0f, nullptr);
  int back = 0;
  system->GoBack(0.2f, [&] { ++back; });
  EXPECT_EQ(history(), (std::vector<std::string>{"A"}));
  seconds(0.2f);
  // One frame beyond the 0.2 s fade, so that the check does not hang on rounding in the summed
  // frame times.
  frames(1);
  EXPECT_FALSE(b->node().activeSelf());
  EXPECT_TRUE(a->node().activeSelf());
  seconds(0.2f);
  frames(1);
  EXPECT_EQ(back, 1);

  int left = 0;
  // With one entry left, GoBack empties the history and has nothing to show afterwards, so the
  // callback belongs to the end of A's hide instead of a following show.
  system->GoBack(0.2f, [&] { ++left; });
  EXPECT_TRUE(history().empty());
  seconds(0.1f);
  EXPECT_EQ(left, 0);
  seconds(0.1f);
  frames(1);
  EXPECT_FALSE(a->node().activeSelf());
  EXPECT_EQ(left, 1) << "runs once A has been deactivated";

  // Empty history: nothing happens and the callbacks never run.
  system->GoBack(0.0f, [&] { ++left; });
  system->ExitAll(0.0f, [&] { ++left; });
  EXPECT_EQ(left, 1);

  // ExitAll from [A, B]: history empty at once; B fades out; A stays as it was.
  system->ShowScreen(a, 0.0f, nullptr);
  system->ShowScreen(b, 0.0f, nullptr);
  a->node().setActive(true);  // to see that A is not touched
  // 0.7 is neither hidden nor fully shown, so a hide, a show or a reset of A during ExitAll would
  // leave a different value behind.
  a->CanvasGroup()->alpha = 0.7f;
  int exited = 0;
  system->ExitAll(0.3f, [&] { ++exited; });
  EXPECT_TRUE(history().empty());
  seconds(0.3f);
  frames(1);
  EXPECT_FALSE(b->node().activeSelf());
  EXPECT_EQ(exited, 1);
  EXPECT_TRUE(a->node().activeSelf());
  EXPECT_EQ(alpha(a), 0.7f);
}

// A Show that arrives halfway through a Hide takes over: opacity continues from where it is, while
// the swing starts again from 90 degrees. The hide must be dropped completely, or its end would
// deactivate a screen that has just been shown.
TEST_F(MenuSystemTest, ShowDuringAHideKeepsTheScreenAndRestartsTheSwing) {
  a->Show(0.0f, TransitionDirection::Forward, nullptr);
  int hidden = 0, shown = 0;
  a->Hide(0.4f, TransitionDirection::Back, [&] { ++hidden; });
  seconds(0.2f);
  const float partial = alpha(a);
  ASSERT_GT(partial, 0.0f);
  ASSERT_LT(partial, 1.0f);
  a->Show(0.4f, TransitionDirection::Forward, [&] { ++shown; });
  EXPECT_NEAR(swing(a), 90.0f, 0.01f) << "the panel restarts edge-on";
  frames(1);
  EXPECT_GE(alpha(a), partial) << "fades in from the present opacity";
  // Longer than the 0.4 s show and also than the 0.2 s the hide had left, so a hide that was still
  // running would have ended and been noticed by now.
  seconds(0.5f);
  EXPECT_TRUE(a->node().activeSelf());
  EXPECT_EQ(hidden, 0) << "the dropped hide never runs its callback";
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(alpha(a), 1.0f);
}

// No frame is stepped in this test. With a fade of zero, the hide, the show and the callback all
// happen inside the call, so callers may rely on the final state as soon as it returns.
TEST_F(MenuSystemTest, FadeZeroFinishesBeforeReturning) {
  int done = 0;
  system->ShowScreen(a, 0.0f, [&] { ++done; });
  EXPECT_EQ(done, 1);
  EXPECT_EQ(alpha(a), 1.0f);
  EXPECT_NEAR(swing(a), 0.0f, 0.01f);
  system->ShowScreen(b, 0.0f, [&] { ++done; });
  EXPECT_EQ(done, 2);
  EXPECT_FALSE(a->node().activeSelf());
  EXPECT_EQ(alpha(a), 0.0f);
  EXPECT_EQ(alpha(b), 1.0f);
  system->ExitAll(0.0f, [&] { ++done; });
  EXPECT_EQ(done, 3);
  EXPECT_FALSE(b->node().activeSelf());
}

// With the time scale at 0 scaled time stands still, yet the 0.3 s show completes, so menus keep
// working while the game is paused.
TEST_F(MenuSystemTest, TransitionsRunOnRealTimeWhilePaused) {
  scene->setTimeScale(0.0f);
  int done = 0;
  a->Show(0.3f, TransitionDirection::Forward, [&] { ++done; });
  seconds(0.3f);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(alpha(a), 1.0f);
}

TEST_F(MenuSystemTest, ShowingNothingWarnsAndChangesNothing) {
  int done = 0;
  system->ShowScreen(nullptr, 0.0f, [&] { ++done; });
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(history().empty());
  bool warned = false;
  // SetUp cleared the captured log, so a match here comes from this test and not from an earlier
  // one.
  for (const auto& l : engine::log::recent(10))
    warned |= l.level == engine::log::Level::Warning && l.text == "Attempting to show null Menu Screen";
  EXPECT_TRUE(warned);
}

// Selection is set inside Show, without waiting for a frame or for the fade. Showing a screen
// without a default item clears the old selection, so the focus does not stay on an element of
// another screen.
TEST_F(MenuSystemTest, ShowSelectsTheDefaultElementAtItsStart) {
  engine::Node* item = a->node().find("Panel");
  a->defaultUIItem = item;
  a->Show(0.5f, TransitionDirection::Forward, nullptr);
  EXPECT_EQ(events->selected(), item);
  b->Show(0.0f, TransitionDirection::Forward, nullptr);
  EXPECT_EQ(events->selected(), nullptr) << "no default item clears the selection";
}

// The dimmed button is created before the live one, so it comes first among the panel's children
// and must be passed over because it is not interactable, not because of its place.
TEST_F(MenuSystemTest, ADimmedDefaultHandsTheFocusToTheFirstLiveControl) {
  engine::Node* dimmed = scene->createNode("Dimmed", a->node().find("Panel"));
  dimmed->addComponent<engine::ui::RectTransform>();
  dimmed->addComponent<engine::ui::Image>();
  dimmed->addComponent<engine::ui::Button>()->interactable = false;
  engine::Node* live = scene->createNode("Live", a->node().find("Panel"));
  live->addComponent<engine::ui::RectTransform>();
  live->addComponent<engine::ui::Image>();
  live->addComponent<engine::ui::Button>();
  a->defaultUIItem = dimmed;
  a->Show(0.0f, TransitionDirection::Forward, nullptr);
  EXPECT_EQ(events->selected(), live);
}

TEST(MenuSystemLoad, InactiveScreensAreNotRegisteredAndTheShownOneStays) {
  engine::log::init(true);
  engine::Scene scene;
  engine::Node* canvas = scene.createNode("Canvas");
  engine::ui::addCanvas(*canvas);
  // These screens have no Panel child, so the transitions also have to cope with a screen that has
  // nothing to swing.
  auto makeScreen = [&](const char* name) {
    engine::Node* n = scene.createNode(name, canvas);
    n->addComponent<engine::ui::RectTransform>()->stretch();
    n->addComponent<engine::ui::UIGroup>();
    return n->addComponent<MenuScreen>();
  };
  MenuScreen* shown = makeScreen("MainMenu");
  MenuScreen* other = makeScreen("PauseMenu");
  MenuScreen* off = makeScreen("Hidden");
  // Has to happen before start, since that is when the system decides which screens to register.
  off->node().setActive(false);
  auto* hudNode = scene.createNode("HUD", canvas);
  hudNode->addComponent<engine::ui::UIGroup>();
  auto* hud = hudNode->addComponent<Varnel::Kestrune::HUD>();
  auto* system = scene.createNode("MenuSystem")->addComponent<MenuSystem>();
  scene.start();
  EXPECT_EQ(system->HUD(), hud);
  EXPECT_EQ(system->screens.size(), 2u);
  EXPECT_FALSE(system->screens.contains("Hidden"));
  // The game flow shows a screen during scene start, before the start steps.
  system->ShowScreen(shown, 0.5f, nullptr);
  // The first frame runs the start step that deactivates the screens. MainMenu became current
  // before it and is spared; PauseMenu going inactive proves that the step really ran.
  scene.frame(1.0f / 60.0f);
  EXPECT_TRUE(shown->node().activeSelf());
  EXPECT_FALSE(other->node().activeSelf());
}
