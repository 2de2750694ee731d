// One widened copy per source mesh and amount; the source is never touched.
#include <gtest/gtest.h>

#include "platform/render/primitives.h"
#include "platform/render/widened_meshes.h"

namespace {

using namespace engine::render;

TEST(WidenedMeshes, OneCopyPerSourceAndAmountWithTheSourceLeftAsItWas) {
  auto source = makeSphere(1.0f, 8, 6);
  auto other = makeSphere(1.0f, 8, 6);
  const Bounds original = source->bounds();
  WidenedMeshes widened;
  const auto by20 = widened.widened(source, 20.0f);
  ASSERT_NE(by20, nullptr);
  EXPECT_NE(by20, source);
  // The checks cover every way the copy could still be tied to its source: the pointer, the id,
  // and further down the source's own extents.
  EXPECT_NE(by20->id(), source->id());  // its own upload
  EXPECT_EQ(by20->vertices().size(), source->vertices().size());
  EXPECT_EQ(by20->bounds().center, original.center);
  // Extents are half sizes, so an amount of 20 adds 10 to each and the full box grows by 20 on
  // each axis around an unmoved centre.
  EXPECT_EQ(by20->bounds().extents, original.extents + glm::vec3(10.0f));
  EXPECT_EQ(source->bounds().extents, original.extents);

  EXPECT_EQ(widened.widened(source, 20.0f), by20);
  // Another amount, or another source with the same geometry, needs a copy of its own.
  const auto by6 = widened.widened(source, 6.0f);
  EXPECT_NE(by6, by20);
  EXPECT_EQ(by6->bounds().extents, original.extents + glm::vec3(3.0f));
  EXPECT_NE(widened.widened(other, 20.0f), by20);
  // Three copies: source at 20, source at 6 and other at 20. The repeated request added none.
  EXPECT_EQ(widened.size(), 3u);
  EXPECT_EQ(widened.widened(nullptr, 20.0f), nullptr);
}

TEST(WidenedMeshes, ASourceChangedSinceIsWidenedAfresh) {
  auto source = makeSphere(1.0f, 8, 6);
  WidenedMeshes widened;
  const auto before = widened.widened(source, 4.0f);
  // Only the bounds change here; the vertices stay as they were, so a cache that compared geometry
  // alone would hand back the stale copy.
  Bounds b = source->bounds();
  b.center.z += 5.0f;
  source->setBounds(b);
  const auto afterBounds = widened.widened(source, 4.0f);
  EXPECT_NE(afterBounds, before);
  EXPECT_EQ(afterBounds->bounds().center, b.center);
  source->setGeometry(makeSphere(3.0f, 8, 6)->vertices(), makeSphere(3.0f, 8, 6)->indices());
  const auto afterGeometry = widened.widened(source, 4.0f);
  EXPECT_NE(afterGeometry, afterBounds);
  // Compared with the source's bounds as they are now, not with b; an amount of 4 adds 2 to each
  // half extent.
  EXPECT_EQ(afterGeometry->bounds().extents, source->bounds().extents + glm::vec3(2.0f));
}

}  // namespace
