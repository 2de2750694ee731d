/*
 * Tests the shortcut that skips drawing what a full-screen cover hides. Both functions work on a
 * finished DrawList: coversView decides whether a box in it hides the whole view, and dropHidden
 * removes the commands that come before such a box. The list therefore has to be built with
 * buildDrawList first, and rebuilt after a scene change. The conditions are strict, since wrongly
 * treating a box as a cover would make visible elements disappear.
 */
#include "platform/ui/screen_cover.h"

#include "platform/ui/graphic.h"
#include "ui_fixture.h"

namespace {

class ScreenCoverTest : public UiFixture {};

// A box over the canvas (720 × 1280) and whether it hides what is behind it.
struct CoverCase {
  const char* what;
  glm::vec2 centre, size;
  float alpha = 1.0f;
  float corner = 0.0f;
  float outline = 0.0f;
  float turn = 0.0f;  // degrees about the view axis
  bool covers;
};

// The turned box would in fact hide the view: its sides are 1500 from the centre and the view's
// corners about 734. It is refused all the same, so a false answer means not recognised as a
// cover, not that something shows through.
TEST_F(ScreenCoverTest, OnlyAnOpaqueSquareBoxOverTheWholeViewCovers) {
  const CoverCase cases[] = {
      {"the fader at full cover", {360, 640}, {720, 1280}, 1.0f, 0, 0, 0, true},
      {"larger than the view", {360, 640}, {900, 1500}, 1.0f, 0, 0, 0, true},
      {"almost opaque", {360, 640}, {720, 1280}, 0.99f, 0, 0, 0, false},
      {"a pixel short of an edge", {361, 640}, {720, 1280}, 1.0f, 0, 0, 0, false},
      {"rounded corners", {360, 640}, {720, 1280}, 1.0f, 8, 0, 0, false},
      {"with a border", {360, 640}, {720, 1280}, 1.0f, 0, 2, 0, false},
      {"turned, even when large", {360, 640}, {3000, 3000}, 1.0f, 0, 0, 10, false},
  };
  start();
  for (const CoverCase& c : cases) {
    engine::Node* n = box(c.what, c.centre, c.size);
    auto* image = n->getComponent<engine::ui::Image>();
    image->color = {0.0f, 0.0f, 0.02f, c.alpha};
    image->cornerRadius = c.corner;
    image->outlineWidth = c.outline;
    // The border colour is opaque in each case, so outlineWidth alone decides whether there is a
    // border.
    image->outlineColor = {1, 1, 1, 1};
    n->setEulerAngles({0, 0, c.turn});
    engine::ui::DrawList list;
    engine::ui::buildDrawList(*canvas, list);
    EXPECT_EQ(engine::ui::coversView(list), c.covers) << c.what;
    // Takes the box out before the next case, or an earlier cover would still be in the list and
    // spoil the answer.
    n->setActive(false);
  }
}

TEST_F(ScreenCoverTest, DroppingWhatTheCoverHidesKeepsWhatIsDrawnOverIt) {
  box("Behind", {360, 640}, {200, 100});
  engine::Node* cover = box("Cover", {360, 640}, {720, 1280});
  cover->getComponent<engine::ui::Image>()->color = {0, 0, 0, 1};
  engine::Node* over = box("Over", {360, 640}, {100, 50});
  over->getComponent<engine::ui::Image>()->color = {1, 0, 0, 1};
  start();
  engine::ui::DrawList list;
  engine::ui::buildDrawList(*canvas, list);
  ASSERT_EQ(list.commands.size(), 3u);
  // Returns true when a cover was found. Commands run from back to front, so Behind goes and the
  // cover becomes the first command.
  ASSERT_TRUE(engine::ui::dropHidden(list));
  ASSERT_EQ(list.commands.size(), 2u);
  EXPECT_EQ(list.commands[0].color, glm::vec4(0, 0, 0, 1)) << "the cover itself stays";
  EXPECT_EQ(list.commands[1].color, glm::vec4(1, 0, 0, 1));

  cover->getComponent<engine::ui::Image>()->color.a = 0.5f;
  // The list was cut down above, so it has to be built again to hold all three boxes.
  engine::ui::buildDrawList(*canvas, list);
  EXPECT_FALSE(engine::ui::dropHidden(list));
  EXPECT_EQ(list.commands.size(), 3u) << "a see-through cover hides nothing";
}

}  // namespace
