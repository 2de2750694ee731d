#include <gtest/gtest.h>

#include "platform/core/scene.h"
#include "platform/render/trail_renderer.h"

namespace {

using engine::render::TrailRenderer;

class TrailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    trail->lifetime = 1.0f;
    trail->maxLength = 0.0f;
    trail->minVertexDistance = 0.5f;
    scene.start();
  }
  // One frame with the node at x.
  void at(float x) {
    node->setPosition({x, 0.0f, 0.0f});
    scene.frame(1.0f / 60.0f);
  }

  engine::Scene scene;
  engine::Node* node = scene.createNode("Comet");
  TrailRenderer* trail = node->addComponent<TrailRenderer>();
};

TEST_F(TrailTest, KeepsAPointEachTimeTheNodeHasMovedFarEnoughNewestFirst) {
  at(0.0f);
  at(0.2f);
  at(0.4f);  // still within 0.5 of the first point
  ASSERT_EQ(trail->pointCount(), 1);
  at(0.6f);
  ASSERT_EQ(trail->pointCount(), 2);
  EXPECT_FLOAT_EQ(trail->point(0).position.x, 0.6f);
  EXPECT_FLOAT_EQ(trail->point(1).position.x, 0.0f);
  EXPECT_LT(trail->fadeAt(0), trail->fadeAt(1));

  // A full list drops its oldest point.
  for (int i = 2; i < 2 * TrailRenderer::kMaxPoints; ++i) at(static_cast<float>(i));
  ASSERT_EQ(trail->pointCount(), TrailRenderer::kMaxPoints);
  EXPECT_FLOAT_EQ(trail->point(0).position.x, 2.0f * TrailRenderer::kMaxPoints - 1.0f);
  EXPECT_FLOAT_EQ(trail->point(TrailRenderer::kMaxPoints - 1).position.x, static_cast<float>(TrailRenderer::kMaxPoints));
}

TEST_F(TrailTest, EndsWhereItHasFadedOutByAgeOrByLength) {
  // By length: points 1 m apart, cut at the first one 3 m or more from the node.
  trail->maxLength = 3.0f;
  for (int i = 0; i <= 10; ++i) at(static_cast<float>(i));
  ASSERT_EQ(trail->pointCount(), 4) << "0 to 3 m, the last where it has faded out";
  EXPECT_FLOAT_EQ(trail->fadeAt(1), 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(trail->fadeAt(3), 1.0f);
  EXPECT_FLOAT_EQ(trail->widthAt(0.5f), 0.5f * (trail->width + trail->endWidth));
  EXPECT_FLOAT_EQ(trail->colourAt(1.0f).a, 0.0f);

  // By age: a node standing still keeps only its newest point once the rest have aged out.
  trail->maxLength = 0.0f;
  for (int i = 0; i < 70; ++i) at(10.0f);
  EXPECT_EQ(trail->pointCount(), 1);
  trail->clear();
  EXPECT_EQ(trail->pointCount(), 0);
}

TEST_F(TrailTest, ShiftMovesEveryKeptPointAndTheNextStepMeasuresFromThere) {
  at(0.0f);
  at(1.0f);
  trail->shift({0.0f, 0.0f, -2.0f});
  EXPECT_FLOAT_EQ(trail->point(0).position.z, -2.0f);
  EXPECT_FLOAT_EQ(trail->point(1).position.z, -2.0f);
  // The node has not moved, but its last point has: a new one is kept at the node.
  at(1.0f);
  ASSERT_EQ(trail->pointCount(), 3);
  EXPECT_FLOAT_EQ(trail->point(0).position.z, 0.0f);
}

}  // namespace
