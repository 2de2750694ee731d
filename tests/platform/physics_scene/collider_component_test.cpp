// Collider components: where their shapes sit, when they follow their nodes, and the tunnel frame.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics_scene/collider_component.h"
#include "platform/physics_scene/physics_scene.h"

namespace {

using engine::physics::ColliderComponent;
using engine::physics::ColliderFrame;

class ColliderComponentTest : public ::testing::Test {
 protected:
  ColliderComponentTest() {
    engine::log::init(true);
    physics.attach(scene);
    scene.start();
  }

  // What a small ball dropped at `p` touches.
  engine::physics::ColliderOwner* at(const glm::vec3& p) {
    const auto hit = physics.world().sphereCast(p, 0.05f, glm::vec3(0, 0, 1), 0.0f);
    return hit ? hit->owner : nullptr;
  }
  ColliderComponent* box(engine::Node* n, const glm::vec3& half, const glm::vec3& center = glm::vec3(0.0f),
                         const glm::quat& turn = glm::quat(1, 0, 0, 0)) {
    auto* c = n->addComponent<ColliderComponent>();
    c->addBox(half, center, turn);
    return c;
  }
  // Configured before it comes to life, as scene content is.
  ColliderComponent* box(engine::Node* n, const glm::vec3& half, ColliderFrame frame, bool moving) {
    n->setActive(false);
    auto* c = n->addComponent<ColliderComponent>();
    c->frame = frame;
    c->moving = moving;
    c->addBox(half);
    n->setActive(true);
    return c;
  }

  engine::physics::PhysicsScene physics;
  engine::Scene scene;
};

TEST_F(ColliderComponentTest, ComesToLifeAtItsNodesPoseAfterItIsPlaced) {
  engine::Node* parent = scene.createNode("Parent");
  parent->setLocalPosition(glm::vec3(10.0f, 0.0f, 0.0f));
  parent->setLocalEulerAngles(glm::vec3(0.0f, 0.0f, 90.0f));
  engine::Node* n = scene.createNode("Box", parent);
  // A thin box, off-centre along its shape frame's −y, with the shape turned a further 90°.
  ColliderComponent* c = box(n, glm::vec3(0.5f, 0.5f, 0.5f), glm::vec3(0.0f, -3.0f, 0.0f),
                             glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
  EXPECT_EQ(at(glm::vec3(10.0f, 0.0f, 0.0f)), nullptr);  // off until the first sync
  n->setLocalPosition(glm::vec3(0.0f, 0.0f, 5.0f));      // placed after coming to life
  scene.frame(0.02f);                                     // one physics step syncs it
  // Turned 180° in all: the centre (0, −3) ends up at (0, +3) from the node's world place.
  EXPECT_EQ(at(glm::vec3(10.0f, 3.0f, 5.0f)), c);
  EXPECT_EQ(at(glm::vec3(10.0f, -3.0f, 5.0f)), nullptr);
}

TEST_F(ColliderComponentTest, StaticCollidersStayPutUntilRefreshedMovingOnesFollow) {
  engine::Node* still = scene.createNode("Still");
  engine::Node* spinning = scene.createNode("Moving");
  ColliderComponent* s = box(still, glm::vec3(0.5f));
  ColliderComponent* m = box(spinning, glm::vec3(0.5f), ColliderFrame::World, true);
  scene.frame(0.02f);
  still->setLocalPosition(glm::vec3(5.0f, 0.0f, 0.0f));
  spinning->setLocalPosition(glm::vec3(0.0f, 5.0f, 0.0f));
  scene.frame(0.02f);
  EXPECT_EQ(at(glm::vec3(0.0f)), s);
  EXPECT_EQ(at(glm::vec3(0.0f, 5.0f, 0.0f)), m);
  s->refresh();
  scene.frame(0.02f);
  EXPECT_EQ(at(glm::vec3(5.0f, 0.0f, 0.0f)), s);
  EXPECT_EQ(physics.movingCount(), 1u);
}

TEST_F(ColliderComponentTest, LeavesTheWorldWhenDisabledOrDestroyed) {
  engine::Node* n = scene.createNode("Box");
  ColliderComponent* c = box(n, glm::vec3(1.0f));
  scene.frame(0.02f);
  ASSERT_EQ(at(glm::vec3(0.0f)), c);
  n->setActive(false);
  EXPECT_EQ(at(glm::vec3(0.0f)), nullptr);
  n->setActive(true);
  scene.frame(0.02f);
  EXPECT_EQ(at(glm::vec3(0.0f)), c);
  const std::size_t before = physics.world().colliderCount();
  scene.destroy(n);
  scene.frame(0.02f);
  EXPECT_EQ(at(glm::vec3(0.0f)), nullptr);
  EXPECT_EQ(physics.world().colliderCount(), before - 1);
  EXPECT_EQ(physics.pendingCount(), 0u);
}

TEST_F(ColliderComponentTest, TakesItsNodesLayer) {
  engine::Node* n = scene.createNode("Gate");
  n->setLayer(8);
  box(n, glm::vec3(1.0f));
  scene.frame(0.02f);
  EXPECT_FALSE(physics.world().sphereCast(glm::vec3(0.0f), 0.1f, glm::vec3(0, 0, 1), 0.0f,
                                          engine::physics::LayerMask::of(0)));
  EXPECT_TRUE(physics.world().sphereCast(glm::vec3(0.0f), 0.1f, glm::vec3(0, 0, 1), 0.0f,
                                         engine::physics::LayerMask::of(8)));
}

TEST_F(ColliderComponentTest, ATunnelFrameSlideMatchesMovingEveryNode) {
  // Twin rows of blocks: one rides the tunnel frame, the other is moved collider by collider.
  std::vector<engine::Node*> riding, moved;
  for (int i = 0; i < 20; ++i) {
    const float z = 10.0f + 7.0f * static_cast<float>(i);
    engine::Node* a = scene.createNode("Riding");
    a->setLocalPosition(glm::vec3(-20.0f, 0.0f, z));
    box(a, glm::vec3(1.0f, 1.0f, 0.5f), ColliderFrame::Tunnel, false);
    riding.push_back(a);
    engine::Node* b = scene.createNode("Moved");
    b->setLocalPosition(glm::vec3(20.0f, 0.0f, z));
    box(b, glm::vec3(1.0f, 1.0f, 0.5f), ColliderFrame::World, true);
    moved.push_back(b);
  }
  scene.frame(0.02f);
  // Slide far enough (3.9 km) to rebase the frame more than once.
  for (int step = 0; step < 3000; ++step) {
    const float d = 1.3f;
    physics.world().slideTunnel(d);
    for (auto* row : {&riding, &moved})
      for (engine::Node* n : *row) {
        glm::vec3 p = n->localPosition() - glm::vec3(0.0f, 0.0f, d);
        // Passed blocks come back at the far end, as new ones would; a riding one is placed anew.
        if (p.z < -10.0f) {
          p.z += 140.0f;
          n->getComponent<ColliderComponent>()->refresh();
        }
        n->setLocalPosition(p);
      }
    physics.sync();
    if (step % 100 != 0) continue;
    // Sweeps along each row from several starts meet the same faces at the same distances.
    int hits = 0;
    for (float z = -5.0f; z < 130.0f; z += 3.1f) {
      const auto left = physics.world().sphereCast(glm::vec3(-20.0f, 0.0f, z), 0.3f, glm::vec3(0, 0, 1), 30.0f);
      const auto right = physics.world().sphereCast(glm::vec3(20.0f, 0.0f, z), 0.3f, glm::vec3(0, 0, 1), 30.0f);
      ASSERT_EQ(left.has_value(), right.has_value()) << "step " << step << " z " << z;
      if (!left) continue;
      ASSERT_NEAR(left->distance, right->distance, 2e-3f) << "step " << step << " z " << z;
      ++hits;
    }
    ASSERT_GT(hits, 30);
  }
}

}  // namespace

namespace {

// A copy made ahead of need makes its colliders then, yet until it is placed the world behaves as
// without it (the tunnel frame starts over with no live tunnel collider), and once placed and synced
// it stands where a copy made on the spot does.
TEST_F(ColliderComponentTest, ACopyMadeAheadComesToLifeAsACopyMadeOnTheSpot) {
  engine::Node* holder = scene.createNode("Templates");
  holder->setActive(false);
  engine::Node* original = scene.createNode("Block", holder);
  auto* c = original->addComponent<ColliderComponent>();
  c->frame = ColliderFrame::Tunnel;
  c->addBox(glm::vec3(1.0f, 1.0f, 0.5f), glm::vec3(0.0f, -3.0f, 0.0f));
  c->addBox(glm::vec3(0.5f));
  // Colliders are made ahead only from spare room: some, from a block passed and gone.
  engine::Node* passed = scene.instantiate(*original);
  scene.frame(0.02f);
  scene.destroy(passed);
  scene.frame(0.02f);

  const std::size_t before = physics.world().colliderCount();
  engine::Scene::PreparedCopy ahead = scene.prepareCopy(*original);
  EXPECT_EQ(physics.world().colliderCount(), before + 2) << "the copy should have made its colliders ahead";
  physics.world().slideTunnel(7.0f);
  EXPECT_EQ(physics.world().tunnelOffset(), 0.0) << "colliders not yet alive must not hold the tunnel frame";
  EXPECT_EQ(at(glm::vec3(0.0f)), nullptr);

  engine::Node* placed = scene.place(std::move(ahead));
  placed->setLocalPosition(glm::vec3(0.0f, 0.0f, 20.0f));
  engine::Node* fresh = scene.instantiate(*original);
  fresh->setLocalPosition(glm::vec3(30.0f, 0.0f, 20.0f));
  EXPECT_EQ(physics.world().colliderCount(), before + 4);
  physics.sync();
  physics.world().slideTunnel(5.0f);
  EXPECT_EQ(physics.world().tunnelOffset(), 5.0) << "the placed copy's colliders ride the tunnel frame";
  for (const float x : {0.0f, 30.0f}) {
    const auto* self = x == 0.0f ? placed->getComponent<ColliderComponent>() : fresh->getComponent<ColliderComponent>();
    EXPECT_EQ(at(glm::vec3(x, -3.0f, 15.0f)), self) << "the off-centre box, slid with the tunnel, at x " << x;
    EXPECT_EQ(at(glm::vec3(x, 0.0f, 15.0f)), self) << "the centred box at x " << x;
    EXPECT_EQ(at(glm::vec3(x, 0.0f, 20.0f)), nullptr) << "nothing left where it stood before the slide, at x " << x;
  }
}

}  // namespace
