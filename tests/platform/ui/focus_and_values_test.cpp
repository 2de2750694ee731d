// Keyboard focus between controls, and the value controls (sliders, toggles) by pointer and keys.
#include "platform/ui/event_system.h"
#include "platform/ui/input_field.h"
#include "platform/ui/slider.h"
#include "platform/ui/toggle.h"
#include "ui_fixture.h"

using engine::Node;
using engine::ui::MoveDirection;

class FocusTest : public UiFixture {};

// Five buttons in a plus, and one far off to the lower right.
//            Top
//   Left   Centre   Right
//           Bottom            Corner
TEST_F(FocusTest, TheFocusMovesToTheNearestControlThatWay) {
  int n = 0;
  button("Top", {360, 900}, {100, 60}, &n);
  button("Left", {150, 640}, {100, 60}, &n);
  button("Centre", {360, 640}, {100, 60}, &n);
  button("Right", {570, 640}, {100, 60}, &n);
  button("Bottom", {360, 380}, {100, 60}, &n);
  button("Corner", {640, 330}, {100, 60}, &n);
  start();
  // The walk needs a known starting point, since without a focused control a move picks the first
  // one instead of a neighbour.
  events->setSelected(scene.findNode("Centre"));
  struct Step {
    MoveDirection d;
    const char* to;  // null: the focus stays
  };
  // The steps form one continuous walk, each starting where the last ended, so their order
  // matters. Down from Right (570, 640) shows the choice: Corner is 70 across and 310 down, Bottom
  // is 210 across and 260 down, and Corner wins because it lies more nearly in the direction asked
  // for. Left from Corner then reaches Bottom, 280 across and just 50 up.
  const Step steps[] = {
      {MoveDirection::Up, "Top"},     {MoveDirection::Up, nullptr},      {MoveDirection::Down, "Centre"},
      {MoveDirection::Left, "Left"},  {MoveDirection::Left, nullptr},    {MoveDirection::Right, "Centre"},
      {MoveDirection::Right, "Right"}, {MoveDirection::Down, "Corner"},  {MoveDirection::Left, "Bottom"},
  };
  for (const Step& s : steps) {
    // Kept as a copy of the name before the move, because the selection may have changed by the
    // time it is compared.
    const std::string from = events->selected()->name();
    SCOPED_TRACE(from);
    // The second argument is the root of the search: controls outside that subtree are not
    // candidates. Here it is the whole canvas.
    Node* moved = events->moveFocus(s.d, *canvasNode);
    if (s.to) {
      ASSERT_NE(moved, nullptr);
      EXPECT_EQ(moved->name(), s.to);
    } else {
      EXPECT_EQ(moved, nullptr);
    }
    // A null result must also leave the selection untouched, so the old name is expected again.
    EXPECT_EQ(events->selected()->name(), s.to ? s.to : from);
  }
}

TEST_F(FocusTest, DisabledHiddenAndOtherScreensControlsAreSkippedAndTheFocusIsDrawn) {
  int n = 0;
  Node* screen = box("Screen", {360, 640}, {720, 1280});
  auto* top = button("Top", {0, 200}, {100, 60}, &n, screen);
  auto* dimmed = button("Dimmed", {0, 0}, {100, 60}, &n, screen);
  auto* hidden = button("Hidden", {0, -100}, {100, 60}, &n, screen);
  auto* bottom = button("Bottom", {0, -200}, {100, 60}, &n, screen);
  // A child of the canvas rather than of Screen. At y = 100 it lies straight below Bottom, which
  // is drawn at 640 - 200 = 440, so position alone would make it the next stop.
  button("Elsewhere", {360, 100}, {100, 60}, &n);
  dimmed->interactable = false;
  hidden->node().setActive(false);
  start();

  EXPECT_EQ(events->moveFocus(MoveDirection::Down, *screen), &top->node()) << "nothing focused: the first";
  // Dimmed and Hidden lie between Top and Bottom; the focus passes over both, one for its
  // interactable flag and one for its inactive node.
  EXPECT_EQ(events->moveFocus(MoveDirection::Down, *screen), &bottom->node());
  EXPECT_EQ(events->moveFocus(MoveDirection::Down, *screen), nullptr) << "Elsewhere is not on this screen";

  auto* image = bottom->node().getComponent<engine::ui::Image>();
  EXPECT_EQ(image->tint, bottom->focusedColor);
  EXPECT_EQ(image->outlineColor, bottom->focusFrameColor);
  // At least, not exactly: the test allows an outline wider than the focus frame.
  EXPECT_GE(image->outlineWidth, bottom->focusFrameWidth);
  events->setSelected(nullptr);
  EXPECT_EQ(image->tint, bottom->normalColor);
  EXPECT_EQ(image->outlineWidth, 0.0f) << "the element's own frame comes back";
}

class ValueControlTest : public UiFixture {
 protected:
  // Makes a slider 400 units wide centred on x = 360, with the given range and step, and records
  // each value it reports in heard. Set the range before start() as here; callers then change the
  // value through the slider itself.
  engine::ui::Slider* slider(float min, float max, float step, bool whole) {
    Node* n = box("Slider", {360, 640}, {400, 40});
    // The slider's moving parts are plain child nodes known by these names; the stepping test
    // looks up Handle the same way.
    for (const char* part : {"Fill", "Handle"})
      scene.createNode(part, n)->addComponent<engine::ui::RectTransform>();
    auto* s = n->addComponent<engine::ui::Slider>();
    s->minValue = min;
    s->maxValue = max;
    s->stepSize = step;
    s->wholeNumbers = whole;
    s->addValueListener([this](float v) { heard.push_back(v); });
    return s;
  }
  // Values in the order the listener was told them. Silent changes leave no entry.
  std::vector<float> heard;
};

TEST_F(ValueControlTest, ASliderStepsByKeysWithinItsRangeAndTellsOnlyChanges) {
  auto* s = slider(0.0f, 100.0f, 10.0f, true);
  start();
  // 95 is off the grid of tens and is set silently, so it does not show up in heard.
  s->setValueWithoutNotify(95.0f);
  EXPECT_TRUE(s->step(-1));
  // One step down from 95 gives 90, not 85: the value snaps to the next multiple of the step in
  // that direction.
  EXPECT_EQ(s->value(), 90.0f) << "from between steps, the first press lands on the grid";
  s->step(1);
  s->step(1);
  EXPECT_EQ(s->value(), 100.0f) << "clamped at the top";
  // Three steps give two entries. The second step up leaves the value at 100, so the listener is
  // not called again.
  EXPECT_EQ(heard, (std::vector<float>{90.0f, 100.0f})) << "a step that changes nothing is not told";
  s->setValue(-5.0f);
  EXPECT_EQ(s->value(), 0.0f);
  s->setValue(42.4f);
  EXPECT_EQ(s->value(), 42.0f) << "whole numbers";
  const auto* handle = s->node().find("Handle")->getComponent<engine::ui::RectTransform>();
  // The anchor is the value's share of the range: (42 - 0) / (100 - 0) = 0.42.
  EXPECT_FLOAT_EQ(handle->anchorMin().x, 0.42f) << "the handle sits on the value";
  s->interactable = false;
  // The return value tells the caller whether the step was taken; a disabled slider refuses it and
  // keeps its value.
  EXPECT_FALSE(s->step(1));
  EXPECT_EQ(s->value(), 42.0f);
}

TEST_F(ValueControlTest, ASliderFollowsATapAndADragAlongItsTrack) {
  auto* s = slider(0.5f, 2.0f, 0.1f, false);
  start();
  // The track runs from x = 160 to x = 560.
  events->pointerDown({260, 640});
  // A quarter of the way along, (260 - 160) / 400 = 0.25, so 0.5 + 0.25 × 1.5 = 0.875. The pointer
  // is not held to the 0.1 step that the keys use.
  EXPECT_NEAR(s->value(), 0.875f, 1e-4f);
  EXPECT_EQ(events->selected(), &s->node()) << "the tap moved the focus";
  events->pointerMove({460, 700});
  // The pointer is 60 units above the track's middle line, but x alone counts: (460 - 160) / 400 =
  // 0.75 gives 0.5 + 0.75 × 1.5 = 1.625.
  EXPECT_NEAR(s->value(), 1.625f, 1e-4f) << "a drag off the track still follows along it";
  events->pointerMove({900, 640});
  // x = 900 is past the track's end at 560, so the value stops at the maximum.
  EXPECT_EQ(s->value(), 2.0f);
  events->pointerUp({900, 640});
  // x = 160 is the start of the track and would give 0.5 if the drag were still going.
  events->pointerMove({160, 640});
  EXPECT_EQ(s->value(), 2.0f) << "no drag after the pointer went up";
}

TEST_F(ValueControlTest, AToggleFlipsOnATapOrReturnAndShowsItsMark) {
  Node* n = box("Toggle", {360, 640}, {400, 80});
  Node* check = scene.createNode("Check", n);
  check->addComponent<engine::ui::RectTransform>();
  auto* t = n->addComponent<engine::ui::Toggle>();
  std::vector<bool> told;
  t->addValueListener([&](bool on) { told.push_back(on); });
  start();
  // Starting the scene brings the mark into line with the initial off state; the test never hides
  // it itself.
  EXPECT_FALSE(check->activeSelf());
  events->tap({360, 640});
  EXPECT_TRUE(t->isOn());
  EXPECT_TRUE(check->activeSelf());
  // Stands for Return on a focused toggle and goes through the same flip as the tap, listener
  // included.
  EXPECT_TRUE(t->submit());
  EXPECT_FALSE(t->isOn());
  t->setIsOnWithoutNotify(true);
  // Two entries for three changes: the tap and the submit are told, the silent set is not.
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

TEST_F(FocusTest, ReturnInATextEntryEndsEditingButKeepsTheFocusAndReturnEditsAgain) {
  Node* n = box("Code", {360, 640}, {400, 80});
  auto* field = n->addComponent<engine::ui::InputField>();
  int clicks = 0;
  button("Confirm", {360, 400}, {200, 80}, &clicks);
  start();
  // Nothing was focused before, so the move takes the first control, which is the text entry.
  EXPECT_EQ(events->moveFocus(MoveDirection::Down, *canvasNode), n);
  EXPECT_TRUE(events->wantsTextInput()) << "focused by keys, it takes typed text";
  events->textInput("AB");
  events->editKey(engine::ui::EditKey::Submit);
  // Editing and focus are separate states: Submit ends the first and leaves the second, so typed
  // text is no longer wanted although the entry is still selected.
  EXPECT_FALSE(events->wantsTextInput());
  EXPECT_EQ(events->selected(), n);
  EXPECT_TRUE(field->submit());
  events->textInput("C");
  // The second edit goes on after the existing text instead of replacing it.
  EXPECT_EQ(field->text(), "ABC");
  EXPECT_EQ(events->moveFocus(MoveDirection::Down, *canvasNode)->name(), "Confirm");
  EXPECT_FALSE(events->wantsTextInput());
}

TEST_F(FocusTest, AControlUnderACoverIsNotReachable) {
  int n = 0;
  auto* b = button("Start", {360, 640}, {200, 80}, &n);
  start();
  EXPECT_TRUE(events->reachable(b->node()));
  Node* cover = box("Cover", {360, 640}, {720, 1280});
  // The cover was added after the button and so lies above it. Reachability is judged by what a
  // tap would meet, so it follows later changes to the scene without any notification.
  EXPECT_FALSE(events->reachable(b->node())) << "a tap would land on the cover";
  cover->setActive(false);
  EXPECT_TRUE(events->reachable(b->node()));
}
