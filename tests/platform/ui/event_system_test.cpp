/*
 * Drives the event system with taps, presses and releases at canvas positions and checks which
 * node receives them. A pointer position is first resolved to the topmost node hit, then to the
 * node that handles the event, which may be a parent of the one hit. The result reports these
 * steps separately as hit, pressed, clicked and receiver. Groups, active flags and 3D rotation all
 * change what can be hit, and a tap also moves the selection, which in turn drives a button's
 * tint.
 */
#include "platform/ui/input_field.h"
#include "ui_fixture.h"

using engine::Node;
using engine::ui::PointerEvent;

namespace {

// Records the pointer events its node receives.
class Probe : public engine::ComponentOf<Probe>,
              public engine::ui::PointerDownHandler,
              public engine::ui::PointerUpHandler,
              public engine::ui::PointerClickHandler {
 public:
  void onPointerDown(const PointerEvent&) override { log += "down "; }
  void onPointerUp(const PointerEvent&) override { log += "up "; }
  void onPointerClick(const PointerEvent&) override { log += "click "; }
  // Events are appended in order of arrival, so one string comparison checks both which events
  // came and their sequence.
  std::string log;
};

}  // namespace

class EventSystemTest : public UiFixture {};

TEST_F(EventSystemTest, TheTopMostElementUnderThePointerTakesTheTap) {
  int back = 0, front = 0;
  button("Back", {360, 640}, {400, 400}, &back);
  button("Front", {360, 640}, {100, 100}, &front);
  start();
  EXPECT_EQ(events->tap({360, 640}).receiver()->name(), "Front");
  EXPECT_EQ(front, 1);
  // Front spans x from 310 to 410 and Back from 160 to 560, so x = 250 lies on Back alone.
  EXPECT_EQ(events->tap({250, 640}).receiver()->name(), "Back");
  EXPECT_EQ(back, 1);
  EXPECT_EQ(events->tap({10, 10}).receiver(), nullptr);
}

TEST_F(EventSystemTest, GroupsThatDoNotBlockLetTapsThroughAndNonInteractableOnesSwallowThem) {
  int below = 0, inside = 0;
  button("Below", {360, 640}, {300, 300}, &below);
  Node* panel = box("Panel", {360, 640}, {300, 300});
  auto* group = panel->addComponent<engine::ui::UIGroup>();
  button("Inside", {0, 0}, {100, 100}, &inside, panel);
  start();

  group->blocksRaycasts = false;
  // With blocksRaycasts off, the panel's own image and the button inside it are both passed over,
  // although they were added later and lie on top.
  EXPECT_EQ(events->tap({360, 640}).receiver()->name(), "Below");
  EXPECT_EQ(inside, 0);

  group->blocksRaycasts = true;
  group->interactable = false;
  EXPECT_EQ(events->tap({360, 640}).receiver()->name(), "Inside");
  EXPECT_EQ(inside, 0) << "a non-interactable button takes the tap and does nothing";
  // Still 1 from the first tap: the disabled button absorbed the second one instead of passing it
  // down.
  EXPECT_EQ(below, 1);

  group->interactable = true;
  events->tap({360, 640});
  EXPECT_EQ(inside, 1);
}

TEST_F(EventSystemTest, AFullScreenCoverTakesEveryTapUntilItIsDeactivated) {
  int start_ = 0;
  button("StartButton", {360, 640}, {300, 100}, &start_);
  Node* fader = box("ScreenFade", {360, 640}, {720, 1280});
  // Being invisible does not stop an element from taking taps; deactivating the node does, as the
  // second half of the test shows.
  fader->addComponent<engine::ui::UIGroup>()->alpha = 0.0f;  // transparent still covers
  start();
  EXPECT_EQ(events->tap({360, 640}).receiver()->name(), "ScreenFade");
  EXPECT_EQ(start_, 0);
  fader->setActive(false);
  EXPECT_EQ(events->tap({360, 640}).receiver()->name(), "StartButton");
  EXPECT_EQ(start_, 1);
}

TEST_F(EventSystemTest, ClickNeedsTheReleaseOverThePressedElementAndUpGoesToThePressedOne) {
  Node* a = box("A", {200, 640}, {100, 100});
  auto* pa = a->addComponent<Probe>();
  Node* b = box("B", {500, 640}, {100, 100});
  auto* pb = b->addComponent<Probe>();
  Node* icon = box("Icon", {0, 0}, {40, 40}, a);  // a child without handlers
  start();

  events->pointerDown({200, 640});
  // The release happens over B, but B gets no event at all: the up goes to A, which took the
  // press, and no click is made because the two ends differ.
  const auto r = events->pointerUp({500, 640});
  EXPECT_EQ(pa->log, "down up ");
  EXPECT_EQ(pb->log, "");
  EXPECT_EQ(r.clicked, nullptr);
  EXPECT_EQ(r.pressed, a);

  pa->log.clear();
  const auto t = events->tap({200, 640});  // lands on the icon, handled by its parent
  EXPECT_EQ(t.hit, icon);
  // The icon has no handlers, so the events climb to A, while hit still names the icon itself.
  EXPECT_EQ(t.clicked, a);
  EXPECT_EQ(pa->log, "down up click ");
}

TEST_F(EventSystemTest, PanelsSwingingInThreeDimensionsAreHitWhereTheyAreDrawn) {
  int clicks = 0;
  Node* panel = box("Panel", {360, 640}, {600, 400});
  panel->addComponent<engine::ui::UIGroup>();
  auto* b = button("Inside", {0, 150}, {200, 60}, &clicks, panel);
  start();

  panel->setLocalEulerAngles({90, 0, 0});  // edge-on: nothing to hit
  EXPECT_EQ(events->tap({360, 640 + 150}).receiver(), nullptr);
  glm::vec2 centre;
  panel->setLocalEulerAngles({60, 0, 0});
  // Gives the position where the button's centre is drawn, in the same coordinates that tap takes,
  // so the result can be passed straight back in below.
  ASSERT_TRUE(engine::ui::EventSystem::centreOnScreen(b->node(), centre));
  // Foreshortened: the button's centre is drawn much nearer the panel's axis than 150 units.
  EXPECT_LT(centre.y - 640.0f, 110.0f);
  // Without perspective the offset would be 150 × cos 60° = 75; the two bounds leave room around
  // that value.
  EXPECT_GT(centre.y - 640.0f, 50.0f);
  EXPECT_EQ(events->tap(centre).receiver(), &b->node());
  // The tilted panel reaches only about 200 × cos 60° = 100 units above its axis, so a tap at 150
  // passes over its edge as well as the button.
  EXPECT_EQ(events->tap({360, 640 + 150}).receiver(), nullptr) << "where it would lie flat there is nothing now";
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, ATapSelectsAControlAndATapElsewhereClearsTheSelection) {
  int clicks = 0;
  auto* b = button("Button", {360, 640}, {200, 100}, &clicks);
  box("Backdrop", {100, 100}, {100, 100});
  start();
  events->tap({360, 640});
  EXPECT_EQ(events->selected(), &b->node());
  // Backdrop is hit but is no control, and that is enough to clear the selection.
  events->tap({100, 100});
  EXPECT_EQ(events->selected(), nullptr);
  events->setSelected(&b->node());
  // Here the tap hits no element whatsoever, and the selection is cleared just the same.
  events->tap({700, 1200});
  EXPECT_EQ(events->selected(), nullptr);
}

TEST_F(EventSystemTest, ButtonsTintWhilePressedAndSendMessagesByName) {
  struct Receiver : engine::ComponentOf<Receiver> {
    int calls = 0;
    void OnStartGamePressed() { ++calls; }
    const engine::MethodTable& methods() const override {
      // The table ties the message name to the member function. It is static, so it is built on
      // the first call and shared by later ones.
      static const auto t = engine::MethodTable::of<Receiver>({{"OnStartGamePressed", &Receiver::OnStartGamePressed}});
      return t;
    }
  };
  auto* receiver = scene.createNode("GameManager")->addComponent<Receiver>();
  int clicks = 0;
  auto* b = button("StartButton", {360, 640}, {200, 100}, &clicks);
  // The target is given by node name and method name, both as strings, so renaming either one must
  // be matched here.
  b->bindMessage("GameManager", "OnStartGamePressed");
  start();
  auto* image = b->node().getComponent<engine::ui::Image>();
  events->pointerDown({360, 640});
  EXPECT_EQ(image->tint, b->pressedColor);
  events->pointerUp({360, 640});
  // The tint passes through three states: pressed while held, focused after the release because
  // the tap selected the button, and normal once the selection is cleared.
  EXPECT_EQ(image->tint, b->focusedColor) << "the tap moved the focus to it";
  events->setSelected(nullptr);
  EXPECT_EQ(image->tint, b->normalColor);
  EXPECT_EQ(receiver->calls, 1);
  // The bound message and the ordinary click callback both fire for the same tap; one does not
  // replace the other.
  EXPECT_EQ(clicks, 1);
}
