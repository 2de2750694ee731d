// Shared meshes widened once: in place for the first amount asked, a shared copy per other amount.
#include <gtest/gtest.h>

#include "platform/core/scene.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/primitives.h"
#include "platform/render/mesh_widening.h"

namespace {

using namespace engine::render;

TEST(MeshWidening, EachMeshIsWidenedOnceAndCopiedOnlyForASecondAmount) {
  engine::Scene scene;
  auto a = makeSphere(1.0f, 8, 6);
  auto b = makeSphere(2.0f, 8, 6);
  // Copies taken by value before any widening, since mesh a and mesh b are later changed in place.
  const Bounds ownA = a->bounds(), ownB = b->bounds();
  auto renderer = [&](const std::shared_ptr<Mesh>& mesh) {
    return scene.createNode("Part")->addComponent<MeshRenderer>(mesh, nullptr);
  };
  MeshRenderer* a20 = renderer(a);
  MeshRenderer* a20again = renderer(a);
  MeshRenderer* a6 = renderer(a);
  MeshRenderer* a6again = renderer(a);
  MeshRenderer* b20 = renderer(b);
  MeshRenderer* none = renderer(nullptr);

  MeshWidening widening;
  // The order decides who gets the copy: a20 asks first, so mesh a itself grows by 20 and the
  // later amount of 6 needs a mesh of its own. The renderer without a mesh must pass through
  // unharmed.
  for (MeshRenderer* r : {a20, a6, a20again, b20, none, a6again})
    widening.request(*r, r == a6 || r == a6again ? 6.0f : 20.0f);
  EXPECT_EQ(a->bounds().extents, ownA.extents);  // nothing happens before apply
  widening.apply();

  EXPECT_EQ(a20->sharedMesh(), a);
  EXPECT_EQ(a20again->sharedMesh(), a);
  EXPECT_EQ(a->bounds().center, ownA.center);
  // Extents are half sizes, so widening by 20 adds 10 to each. The copy for 6 below gains 3, not
  // 13, because it starts from the bounds before widening.
  EXPECT_EQ(a->bounds().extents, ownA.extents + glm::vec3(10.0f));
  ASSERT_NE(a6->sharedMesh(), a);
  EXPECT_EQ(a6again->sharedMesh(), a6->sharedMesh());
  EXPECT_EQ(a6->sharedMesh()->bounds().center, ownA.center);
  EXPECT_EQ(a6->sharedMesh()->bounds().extents, ownA.extents + glm::vec3(3.0f));  // from its own bounds
  EXPECT_EQ(a6->sharedMesh()->vertices().size(), a->vertices().size());
  EXPECT_EQ(b20->sharedMesh(), b);
  EXPECT_EQ(b->bounds().extents, ownB.extents + glm::vec3(10.0f));
  EXPECT_EQ(none->sharedMesh(), nullptr);
  // Only mesh a was asked for two amounts, and both renderers wanting 6 share the one copy.
  EXPECT_EQ(widening.copiesMade(), 1);

  widening.apply();  // the requests were used up: nothing grows twice
  EXPECT_EQ(a->bounds().extents, ownA.extents + glm::vec3(10.0f));
}

}  // namespace
