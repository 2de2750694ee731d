/*
 * Checks how the canvas and its rectangles are laid out, from window size through scale to the
 * positions of nested nodes. The canvas keeps a 720 × 1280 reference area visible and grows along
 * one axis when the window has another shape. Each RectTransform derives its size and local
 * position from its parent's rectangle, its anchors and its pivot. Resizing the window or a parent
 * therefore moves the nodes while their anchored positions stay as they were set.
 */
#include <glm/gtc/epsilon.hpp>

#include "ui_fixture.h"

using engine::ui::Rect;
using engine::ui::RectTransform;

namespace {

void expectNear(glm::vec2 a, glm::vec2 b) {
  EXPECT_NEAR(a.x, b.x, 1e-3f);
  EXPECT_NEAR(a.y, b.y, 1e-3f);
}

}  // namespace

class LayoutTest : public UiFixture {};

TEST_F(LayoutTest, CanvasScalesWithTheWindowAndAlwaysHoldsTheReferenceRectangle) {
  struct Case {
    glm::ivec2 window;
    float scale;
    glm::vec2 size;
  };
  // The scale is the smaller of width / 720 and height / 1280. For 1080 × 2400 these are 1.5 and
  // 1.875, so 1.5 is used and the height becomes 2400 / 1.5 = 1600. For 1280 × 720 the height
  // decides with 0.5625.
  const Case cases[] = {
      {{540, 960}, 0.75f, {720, 1280}},     // the default window
      {{1080, 1920}, 1.5f, {720, 1280}},
      {{1080, 2400}, 1.5f, {720, 1600}},    // a tall phone: taller canvas
      {{1280, 720}, 0.5625f, {1280.0f / 0.5625f, 1280}},  // landscape: wider canvas
  };
  for (const auto& c : cases) {
    canvas->setScreenSize(c.window);
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f);
    expectNear(canvas->size(), c.size);
    // The canvas node's own rectangle must follow, since children are laid out against it.
    expectNear(canvasNode->getComponent<RectTransform>()->size(), c.size);
  }
  canvas->setScreenSize({540, 960});
  // Window pixels come with the origin at the top left.
  expectNear(canvas->screenToCanvas({0, 960}), {0, 0});
  // The y axis is flipped as well as scaled: x = 270 / 0.75 = 360 and y = (960 - 480) / 0.75 =
  // 640.
  expectNear(canvas->screenToCanvas({270, 480}), {360, 640});
  expectNear(canvas->canvasToScreen({720, 1280}), {540, 0});
}

TEST_F(LayoutTest, AnchoredPositionIsMeasuredFromTheAnchorsAtThePivot) {
  engine::Node* panel = scene.createNode("Panel", canvasNode);
  auto* rt = panel->addComponent<RectTransform>();
  // The insets come off both sides: 720 - 20 - 20 = 680 and 1280 - 40 - 40 = 1200.
  rt->stretch(20, 40, 20, 40);  // 680 x 1200 centred
  expectNear(rt->size(), {680, 1200});
  expectNear(glm::vec2(panel->localPosition()), {360, 640});

  engine::Node* child = scene.createNode("Child", panel);
  auto* c = child->addComponent<RectTransform>();
  // Top-right anchor, pivot top-right: (-10, -10) sits 10 units inside the corner.
  c->place({1, 1}, {100, 50}, {-10, -10});
  // Local positions are measured from the panel's centre, so its top right corner is (340, 600),
  // and the anchored offset is added to that.
  expectNear(glm::vec2(child->localPosition()), {340 - 10, 600 - 10});
  expectNear(c->anchoredPosition(), {-10, -10});
  const Rect r = c->rect();
  // The rectangle is relative to the node's pivot. With the pivot at the top right, it extends to
  // the left and downwards from zero.
  expectNear(r.min, {-100, -50});
  expectNear(r.max, {0, 0});

  // Moving the node moves the anchored position with it (animations write local positions).
  child->setLocalPosition(child->localPosition() + glm::vec3(-5, 0, 0));
  expectNear(c->anchoredPosition(), {-15, -10});

  // A horizontally stretched child follows the parent's width.
  engine::Node* bar = scene.createNode("Bar", panel);
  auto* b = bar->addComponent<RectTransform>();
  // In x the anchors span the parent, so the size delta is added to its width: 680 - 40 = 640. In
  // y both anchors are 0, so the delta is the height itself.
  b->setAnchors({0, 0}, {1, 0});
  b->setSizeDelta({-40, 60});
  expectNear(b->size(), {640, 60});
}

TEST_F(LayoutTest, ResizingKeepsEveryAnchoredPosition) {
  engine::Node* panel = scene.createNode("Panel", canvasNode);
  auto* p = panel->addComponent<RectTransform>();
  p->stretch();
  engine::Node* corner = scene.createNode("Corner", panel);
  auto* c = corner->addComponent<RectTransform>();
  c->place({0, 1}, {50, 50}, {30, -30});
  engine::Node* deep = scene.createNode("Deep", corner);
  auto* d = deep->addComponent<RectTransform>();
  d->place({1, 0}, {10, 10}, {-2, 2});

  canvas->setScreenSize({1080, 2400});  // canvas 720 x 1600
  expectNear(c->anchoredPosition(), {30, -30});
  // The panel now has half sizes 360 and 800, and the anchor (0, 1) is its top left corner at
  // (-360, 800).
  expectNear(glm::vec2(corner->localPosition()), {-360 + 30, 800 - 30});
  expectNear(d->anchoredPosition(), {-2, 2});

  // With stretched anchors a negative delta shrinks the panel to 620 × 1500, giving half sizes 310
  // and 750. The change must reach the children without a window resize.
  p->setSizeDelta({-100, -100});
  expectNear(c->anchoredPosition(), {30, -30});
  expectNear(glm::vec2(corner->localPosition()), {-310 + 30, 750 - 30});
}
