/*
 * Builds small UI scenes on the fixture's canvas, turns them into a DrawList with buildDrawList,
 * and checks the commands, glyph quads and matrices that come out. A node's position reaches the
 * list through the command's world matrix and its opacity through the colour's alpha, so the tests
 * read those two rather than the nodes. The same list object is filled twice in the first test,
 * which shows that a rebuild replaces the old contents.
 */
#include "platform/ui/draw_list.h"
#include "platform/ui/font.h"
#include "ui_fixture.h"

using engine::ui::DrawKind;
using engine::ui::DrawList;

class DrawListTest : public UiFixture {};

TEST_F(DrawListTest, WalksActiveNodesInOrderWithGroupOpacityMultipliedDown) {
  engine::Node* screen = box("Screen", {360, 640}, {600, 800});
  screen->getComponent<engine::ui::Image>()->cornerRadius = 24.0f;
  screen->addComponent<engine::ui::UIGroup>()->alpha = 0.5f;
  engine::Node* inner = box("Inner", {0, 0}, {200, 100}, screen);
  // Nested group alphas multiply: the inner box is drawn at 0.5 × 0.5 = 0.25.
  inner->addComponent<engine::ui::UIGroup>()->alpha = 0.5f;
  engine::Node* labelNode = scene.createNode("Label", inner);
  labelNode->addComponent<engine::ui::RectTransform>()->stretch();
  auto* label = labelNode->addComponent<engine::ui::Text>();
  label->setText("开始 游戏");
  label->shadowColor = {0, 0, 0, 0.5f};
  engine::Node* hidden = box("Hidden", {0, 0}, {10, 10}, screen);
  hidden->setActive(false);
  start();

  DrawList list;
  engine::ui::buildDrawList(*canvas, list);
  ASSERT_EQ(list.commands.size(), 4u);  // screen, inner, shadow, label; the hidden one is left out
  EXPECT_EQ(list.commands[0].kind, DrawKind::Rect);
  EXPECT_FLOAT_EQ(list.commands[0].color.a, 0.5f);
  EXPECT_FLOAT_EQ(list.commands[0].cornerRadius, 24.0f);
  EXPECT_FLOAT_EQ(list.commands[1].color.a, 0.25f);
  EXPECT_EQ(list.commands[2].kind, DrawKind::Glyphs);
  // The shadow's own alpha joins the product: 0.5 × 0.5 × 0.5 = 0.125.
  EXPECT_FLOAT_EQ(list.commands[2].color.a, 0.125f);
  EXPECT_EQ(list.commands[3].kind, DrawKind::Glyphs);
  EXPECT_EQ(list.commands[3].glyphCount, 4u) << "the blank has no quad";
  // Shadow and label share one run of quads and differ in colour and placement, so the glyphs are
  // not stored twice.
  EXPECT_EQ(list.commands[3].firstGlyph, list.commands[2].firstGlyph);
  for (const auto& g : list.glyphs) {
    EXPECT_LT(g.min.x, g.max.x);
    EXPECT_LT(g.min.y, g.max.y);
    EXPECT_GE(g.uv0.x, 0.0f);
    EXPECT_LE(g.uv1.x, 1.0f);
    EXPECT_GT(g.uv0.y, g.uv1.y) << "atlas rows grow downwards";
  }
  EXPECT_EQ(list.atlas, &engine::ui::Font::shared().atlas());

  // The world matrix places the label's local origin at the inner box's centre on the canvas.
  const glm::vec4 origin = list.commands[3].world * glm::vec4(0, 0, 0, 1);
  // Inner sits at offset (0, 0) in Screen, whose centre is (360, 640), and the stretched label
  // adds no offset of its own.
  EXPECT_NEAR(origin.x, 360.0f, 1e-3f);
  EXPECT_NEAR(origin.y, 640.0f, 1e-3f);
  // And the camera maps unrotated UI onto the window exactly.
  const glm::vec4 corner = list.viewProjection * glm::vec4(720, 1280, 0, 1);
  // After the divide by w, the canvas's top right corner must land on (1, 1), the corner of clip
  // space.
  EXPECT_NEAR(corner.x / corner.w, 1.0f, 1e-4f);
  EXPECT_NEAR(corner.y / corner.w, 1.0f, 1e-4f);

  screen->getComponent<engine::ui::UIGroup>()->alpha = 0.0f;
  engine::ui::buildDrawList(*canvas, list);
  EXPECT_TRUE(list.commands.empty()) << "a transparent group draws nothing";
}

TEST_F(DrawListTest, RotationIsInTheWorldMatrix) {
  engine::Node* panel = box("Panel", {360, 640}, {600, 400});
  panel->setLocalEulerAngles({45, 0, 0});
  start();
  DrawList list;
  engine::ui::buildDrawList(*canvas, list);
  ASSERT_EQ(list.commands.size(), 1u);
  const glm::vec4 top = list.commands[0].world * glm::vec4(0, 200, 0, 1);
  // The local point (0, 200) is the middle of the top edge of a panel 400 high. Tilted by 45
  // degrees about x, its 200 units split evenly into about 141.4 of height and 141.4 of depth.
  EXPECT_NEAR(top.y - 640.0f, 200.0f * std::cos(glm::radians(45.0f)), 1e-2f);
  EXPECT_NEAR(std::abs(top.z), 200.0f * std::sin(glm::radians(45.0f)), 1e-2f);
}
