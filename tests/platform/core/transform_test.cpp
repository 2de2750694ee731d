#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/scene.h"

namespace {

using engine::Node;
using engine::Scene;

glm::vec3 worldOrigin(const Node& n) { return glm::vec3(n.localToWorld()[3]); }

// The same matrix the parents' products give, computed afresh.
glm::mat4 fromScratch(const Node& n) {
  glm::mat4 m = n.localMatrix();
  for (const Node* p = n.parent(); p && p->parent(); p = p->parent()) m = p->localMatrix() * m;
  return m;
}

// A world matrix read once is kept; every way of moving a node, or an ancestor, or of changing
// its parent, must show in the next read of its descendants' world transforms.
TEST(Transform, EveryChangeAboveANodeShowsInItsWorldMatrix) {
  struct Move {
    std::string what;
    std::function<void(Node& grandparent, Node& parent, Node& other)> apply;
  };
  const std::vector<Move> moves = {
      {"grandparent's local position", [](Node& g, Node&, Node&) { g.setLocalPosition({1.0f, 2.0f, 3.0f}); }},
      {"parent's local rotation",
       [](Node&, Node& p, Node&) { p.setLocalRotation(glm::angleAxis(0.7f, glm::vec3(0, 0, 1))); }},
      {"parent's local scale", [](Node&, Node& p, Node&) { p.setLocalScale({2.0f, 2.0f, 2.0f}); }},
      {"parent's Euler angles", [](Node&, Node& p, Node&) { p.setLocalEulerAngles({0.0f, 0.0f, 30.0f}); }},
      {"parent's world position", [](Node&, Node& p, Node&) { p.setPosition({-4.0f, 0.0f, 9.0f}); }},
      {"parent's world rotation",
       [](Node&, Node& p, Node&) { p.setRotation(glm::angleAxis(1.1f, glm::vec3(1, 0, 0))); }},
      {"parent moved under another node", [](Node&, Node& p, Node& o) { p.setParent(&o); }},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(move.what);
    Scene scene;
    Node* grandparent = scene.createNode("grandparent");
    Node* parent = grandparent->addChild("parent");
    Node* child = parent->addChild("child");
    Node* other = scene.createNode("other");
    grandparent->setLocalPosition({0.0f, 0.0f, 5.0f});
    parent->setLocalPosition({0.0f, 1.0f, 0.0f});
    child->setLocalPosition({0.5f, 0.0f, 0.0f});
    other->setLocalPosition({10.0f, 0.0f, 0.0f});
    const glm::mat4 before = child->localToWorld();
    move.apply(*grandparent, *parent, *other);
    EXPECT_NE(child->localToWorld(), before);
    EXPECT_EQ(child->localToWorld(), fromScratch(*child));
    EXPECT_EQ(child->position(), worldOrigin(*child));
  }
}

// A copy made ahead and read while detached shows its new place once it is placed.
TEST(Transform, APlacedCopyIsWhereItsNewParentPutsIt) {
  Scene scene;
  Node* original = scene.createNode("original");
  original->addChild("part")->setLocalPosition({0.0f, 0.0f, 1.0f});
  Node* holder = scene.createNode("holder");
  holder->setLocalPosition({0.0f, 0.0f, 100.0f});
  Scene::PreparedCopy copy = scene.prepareCopy(*original);
  Node* placed = scene.place(std::move(copy), holder);
  ASSERT_NE(placed, nullptr);
  const Node* part = placed->find("part");
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(worldOrigin(*part), glm::vec3(0.0f, 0.0f, 101.0f));
}

}  // namespace
