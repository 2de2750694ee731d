/*
 * Drives a Scene by hand, one frame() call at a time, and checks which steps its components
 * receive, in what order, and what becomes of nodes that are switched off, copied or destroyed on
 * the way. Probe components append "tag:step" to a shared journal, which the tests compare with
 * the expected sequence, often filtered through only() and cleared between phases. Steps begin
 * with scene.start(); before that, adding components runs nothing. The random test at the end uses
 * no journal: it compares the stored active state with a fresh walk to the root after each
 * operation.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/core/scene.h"

namespace {

using engine::Component;
using engine::ComponentOf;
using engine::Node;
using engine::Scene;

// Records every step it receives into a shared journal.
class Probe : public ComponentOf<Probe> {
 public:
  // The journal is borrowed and must outlive the scene. The tests declare it first, so it is
  // destroyed last and a step run during teardown would still find it. Copies of a Probe keep the
  // same journal and tag, which is why a copied "tpl" also logs as "tpl".
  Probe(std::vector<std::string>* journal, std::string tag, int order = engine::order::kDefault)
      : journal_(journal), tag_(std::move(tag)), order_(order) {}
  int executionOrder() const override { return order_; }
  void Awake() override { log("awake"); }
  void OnEnable() override { log("enable"); }
  void Start() override { log("start"); }
  void Update() override { log("update"); }
  void FixedUpdate() override { log("fixed"); }
  void LateUpdate() override { log("late"); }
  void OnDisable() override { log("disable"); }
  void OnDestroy() override { log("destroy"); }
  std::vector<std::string>* journal_;
  std::string tag_;
  int order_;

 private:
  void log(const char* step) { journal_->push_back(tag_ + ":" + step); }
};

// Keeps the entries that end in the suffix, in journal order. The size check comes first because
// the subtraction would wrap around for an entry shorter than the suffix. Callers include the
// colon, so the step name is matched whole.
std::vector<std::string> only(const std::vector<std::string>& j, const std::string& suffix) {
  std::vector<std::string> out;
  for (const auto& s : j)
    if (s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0)
      out.push_back(s);
  return out;
}

TEST(Lifecycle, CreationBeforeStartBeforeFirstFrameAndPhysicsOnlyWithTime) {
  std::vector<std::string> j;
  Scene scene;
  scene.createNode("a")->addComponent<Probe>(&j, "a");
  EXPECT_TRUE(j.empty()) << "nothing runs before the scene starts";
  scene.start();
  EXPECT_EQ(j, (std::vector<std::string>{"a:awake", "a:enable"}));
  j.clear();
  // 0.02 seconds is exactly one physics step, so the first frame shows the full order once: start,
  // fixed, update, late.
  scene.frame(0.02f);
  EXPECT_EQ(j, (std::vector<std::string>{"a:start", "a:fixed", "a:update", "a:late"}));

  j.clear();
  scene.setTimeScale(0.0f);
  for (int i = 0; i < 10; ++i) scene.frame(0.02f);
  EXPECT_TRUE(only(j, ":fixed").empty()) << "time scale 0 runs no physics step";
  EXPECT_EQ(only(j, ":update").size(), 10u);
  EXPECT_FLOAT_EQ(scene.time().deltaTime, 0.0f);
  // Unscaled time runs on while the scale is 0: ten frames of 0.02 on top of the earlier one make
  // about 0.22.
  EXPECT_GT(scene.time().unscaledTime, 0.2f);
}

TEST(Lifecycle, FixedStepsFollowAccumulatorAndClampedFrameTime) {
  std::vector<std::string> j;
  Scene scene;
  scene.createNode("a")->addComponent<Probe>(&j, "a");
  scene.start();
  scene.frame(0.05f);  // two steps, 0.01 left over
  EXPECT_EQ(only(j, ":fixed").size(), 2u);
  j.clear();
  scene.frame(0.01f);  // 0.02 accumulated: one step
  EXPECT_EQ(only(j, ":fixed").size(), 1u);
  j.clear();
  // Thirty seconds would be 1500 steps of 0.02. The frame time is cut to its maximum before it
  // reaches the accumulator, which bounds the number of steps.
  scene.frame(30.0f);  // a stall never replays seconds of physics
  EXPECT_LE(only(j, ":fixed").size(), 5u);
  EXPECT_LE(scene.time().deltaTime, engine::Time::kMaximumDeltaTime);
}

TEST(Lifecycle, ExecutionOrderThenCreationOrder) {
  std::vector<std::string> j;
  Scene scene;
  // Created first but expected last, so the order value outranks creation order. The two probes
  // with the default order then show that ties go by creation.
  scene.createNode("late")->addComponent<Probe>(&j, "follower", engine::order::kFollowers);
  scene.createNode("x")->addComponent<Probe>(&j, "first");
  scene.createNode("y")->addComponent<Probe>(&j, "second");
  scene.createNode("lvl")->addComponent<Probe>(&j, "level", engine::order::kLevel);
  scene.start();
  scene.frame(0.001f);
  EXPECT_EQ(only(j, ":update"),
            (std::vector<std::string>{"level:update", "first:update", "second:update", "follower:update"}));
}

TEST(Lifecycle, CopyRunsCreationStepsDuringCopyAndWaitsUnderInactiveParent) {
  std::vector<std::string> j;
  Scene scene;
  Node* templ = scene.createNode("template");
  // Switched off before the scene starts, so the probe below it gets no creation steps. The inner
  // node keeps its own active flag and is held back only by its parent.
  templ->setActive(false);
  Node* inner = templ->addChild("inner");
  inner->addComponent<Probe>(&j, "tpl");
  scene.start();
  EXPECT_TRUE(j.empty()) << "an inactive template is never created";

  // Only the inner node is copied. Its own flag is on and its new parent is the active root, so
  // the creation steps run inside this call, with no frame needed.
  Node* copy = scene.instantiate(*inner);  // active child of the root
  EXPECT_EQ(j, (std::vector<std::string>{"tpl:awake", "tpl:enable"}));
  ASSERT_NE(copy->getComponent<Probe>(), nullptr);
  EXPECT_NE(copy->getComponent<Probe>(), inner->getComponent<Probe>());

  j.clear();
  Node* holder = scene.createNode("holder");
  holder->setActive(false);
  Node* waiting = scene.instantiate(*inner, holder);
  EXPECT_TRUE(j.empty()) << "copies under an inactive parent wait";
  // Activating the parent runs the delayed creation steps within the call. Later switches bring
  // only disable and enable, because awake is given once in a component's life.
  holder->setActive(true);
  EXPECT_EQ(j, (std::vector<std::string>{"tpl:awake", "tpl:enable"}));
  j.clear();
  holder->setActive(false);
  holder->setActive(true);
  EXPECT_EQ(j, (std::vector<std::string>{"tpl:disable", "tpl:enable"})) << "creation runs once";
  EXPECT_TRUE(waiting->activeInHierarchy());
}

TEST(Lifecycle, DestroyedHandlesAndDeferredRemoval) {
  std::vector<std::string> j;
  Scene scene;
  Node* n = scene.createNode("doomed");
  Node* child = n->addChild("child");
  auto* probe = child->addComponent<Probe>(&j, "c");
  scene.start();
  scene.frame(0.01f);
  engine::Handle<Node> hn(n);
  engine::Handle<Probe> hp(probe);
  // Destruction has two stages. The node and everything below it count as dead at once, for
  // handles and for name searches, while the destroy step and the removal from the tree wait for
  // the next frame.
  scene.destroy(n);
  EXPECT_FALSE(hn) << "the handle reports destruction at once";
  EXPECT_FALSE(hp);
  EXPECT_EQ(scene.findNode("doomed"), nullptr);
  // Cleared after destroy(), so the single destroy entry found below must have come from the frame
  // and not from the call.
  j.clear();
  scene.frame(0.01f);
  EXPECT_TRUE(only(j, ":update").empty()) << "a destroyed node stops receiving steps at once";
  EXPECT_EQ(only(j, ":destroy").size(), 1u);
  EXPECT_EQ(scene.root().childCount(), 0u);
}

TEST(Lifecycle, DestroyingAChildThenItsParentRunsEachDestructionStepOnce) {
  std::vector<std::string> j;
  Scene scene;
  Node* parent = scene.createNode("parent");
  Node* child = parent->addChild("child");
  child->addComponent<Probe>(&j, "c");
  auto* own = parent->addComponent<Probe>(&j, "p");
  scene.start();
  scene.frame(0.01f);
  // Three overlapping requests: the parent's covers both the child and the component already
  // destroyed. Each must still be carried out once, in the order asked for, so "c" comes before
  // "p".
  scene.destroy(child);
  scene.destroy(own);
  scene.destroy(parent);
  j.clear();
  scene.frame(0.01f);
  EXPECT_EQ(only(j, ":destroy"), (std::vector<std::string>{"c:destroy", "p:destroy"}));
  // The journal was emptied after the three calls, so the disable steps, like the destroy steps,
  // ran in the frame.
  EXPECT_EQ(only(j, ":disable").size(), 2u);
  EXPECT_EQ(scene.root().childCount(), 0u);
}

TEST(Lifecycle, WhatIsAddedToADestroyedNodeGoesWithIt) {
  std::vector<std::string> j;
  Scene scene;
  Node* n = scene.createNode("doomed");
  scene.start();
  scene.frame(0.01f);
  scene.destroy(n);
  // Added in the same frame, after the node was destroyed: they never come to life, and they are
  // freed with the node, so they must leave the scene's lists with it (a freed one left there is
  // read by every later search).
  n->addComponent<Probe>(&j, "late");
  n->addChild("late child")->addComponent<Probe>(&j, "late child");
  scene.frame(0.01f);
  EXPECT_TRUE(scene.findComponents<Probe>(true).empty());
  // Their memory goes back to the pool, where the next ones of their size are made: a stale entry
  // would then show the new component twice.
  auto* fresh = scene.createNode("fresh")->addComponent<Probe>(&j, "fresh");
  EXPECT_EQ(scene.findComponents<Probe>(true), std::vector<Probe*>{fresh});
  // The journal is not cleared anywhere in this test, so this also shows that the two late
  // components never received a step, not even destroy. The fresh one has no start entry because
  // no frame has run since it was made.
  EXPECT_EQ(j, (std::vector<std::string>{"fresh:awake", "fresh:enable"}));
}

TEST(Lifecycle, ACopyMadeAheadCanBeFinishedInALaterFrame) {
  // The counter is reached through a pointer that copies share, so work done on any copy shows up
  // in the test's own variable.
  struct Ahead : ComponentOf<Ahead> {
    int* finished;
    explicit Ahead(int* f) : finished(f) {}
    void OnPreparedAhead() override { ++*finished; }
  };
  int finished = 0;
  Scene scene;
  Node* original = scene.createNode("original");
  original->setActive(false);
  original->addChild("part")->addComponent<Ahead>(&finished);
  scene.start();
  engine::ReadyCopies ready;
  // With false the copy is stored but OnPreparedAhead is not run. finishOne() then finishes one
  // waiting copy and tells whether there was one, so the work can be spread over frames.
  ready.prepare(scene, *original, false);
  EXPECT_EQ(finished, 0) << "left unfinished";
  EXPECT_TRUE(ready.finishOne(scene));
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(ready.finishOne(scene)) << "nothing left to finish";
  ready.prepare(scene, *original);
  EXPECT_EQ(finished, 2) << "finished at once by default";
  EXPECT_FALSE(ready.finishOne(scene));
  // Placed unfinished, a copy is still whole: its components only miss the work done early.
  ready.prepare(scene, *original, false);
  // The count stays at 2 afterwards: placing a copy does not make up for the skipped
  // OnPreparedAhead.
  Node* placed = ready.place(scene, *original, nullptr);
  ASSERT_NE(placed, nullptr);
  EXPECT_NE(placed->find("part"), nullptr);
  EXPECT_EQ(finished, 2);
}

TEST(Lifecycle, ExceptionInAStepIsLoggedAndTheGameGoesOn) {
  struct Thrower : ComponentOf<Thrower> {
    int updates = 0;
    void Update() override {
      // Counted before the throw, so a total of 2 proves that the component is still updated in
      // the frame after its failure. The probe was created later and runs after it, so its two
      // updates show that the rest of the frame goes on as well.
      ++updates;
      throw std::runtime_error("boom");
    }
  };
  std::vector<std::string> j;
  Scene scene;
  auto* t = scene.createNode("t")->addComponent<Thrower>();
  scene.createNode("p")->addComponent<Probe>(&j, "p");
  scene.start();
  scene.frame(0.01f);
  scene.frame(0.01f);
  EXPECT_EQ(t->updates, 2);
  EXPECT_EQ(only(j, ":update").size(), 2u);
}

TEST(Nodes, FindByNameAndChildPathAndEulerRoundTrip) {
  Scene scene;
  Node* menu = scene.createNode("MainMenu");
  Node* panel = menu->addChild("Panel");
  Node* button = panel->addChild("StartButton");
  panel->setActive(false);
  EXPECT_EQ(scene.findNode("StartButton"), button) << "inactive nodes are found too";
  // A name with slashes is followed as a path of children. From the scene it begins below the
  // root, while menu->find() starts at the menu's own children; path() leaves the root out too.
  EXPECT_EQ(scene.findNode("MainMenu/Panel/StartButton"), button);
  EXPECT_EQ(menu->find("Panel/StartButton"), button);
  EXPECT_EQ(scene.findNode("MainMenu/Nope"), nullptr);
  EXPECT_EQ(button->path(), "MainMenu/Panel/StartButton");

  button->setLocalEulerAngles({30.0f, 45.0f, 90.0f});
  const glm::vec3 e = button->localEulerAngles();
  EXPECT_NEAR(e.x, 30.0f, 1e-3f);
  EXPECT_NEAR(e.y, 45.0f, 1e-3f);
  EXPECT_NEAR(e.z, 90.0f, 1e-3f);

  // A quarter turn about y carries the panel's offset (0, 0, 1) to (1, 0, 0). Adding the menu's
  // position gives (1, 0, 10). The tolerance allows for rounding in the rotation.
  menu->setLocalPosition({0, 0, 10});
  menu->setLocalEulerAngles({0, 90, 0});
  panel->setLocalPosition({0, 0, 1});
  EXPECT_NEAR(panel->position().x, 1.0f, 1e-5f);
  EXPECT_NEAR(panel->position().z, 10.0f, 1e-5f);
}

}  // namespace

namespace {

// Whether the node and every ancestor up to the root are active and alive, walked afresh.
bool activeUpToRoot(Scene& scene, const Node* n) {
  // The top node must be this scene's own root, so a tree that hangs nowhere counts as inactive
  // even if all its flags are on. A null node gives false.
  for (; n; n = n->parent()) {
    if (!n->activeSelf() || !n->alive()) return false;
    if (!n->parent()) return n == &scene.root();
  }
  return false;
}

class Switch : public ComponentOf<Switch> {
 public:
  Switch() = default;
  // Copying the member as well would carry on = true over from an active original, and a copy
  // waiting under an inactive parent would then claim to be enabled.
  Switch(const Switch& other) : ComponentOf<Switch>(other) {}  // a copy has had no steps yet
  void OnEnable() override { on = true; }
  void OnDisable() override { on = false; }
  bool on = false;
};

// Lists a node before its children. Destroyed nodes still waiting for removal are included, and
// the pointers hold only until a frame frees such nodes, so the lists are built anew for each
// step.
void collect(Node& n, std::vector<Node*>& out) {
  out.push_back(&n);
  for (const auto& ch : n.children()) collect(*ch, out);
}

}  // namespace

// The kept activeInHierarchy answers as walking up to the root would, through random switches,
// moves, copies (placed at once or later), additions and destructions; and every component's last
// step says the same.
TEST(Lifecycle, ActiveInHierarchyFollowsEverySwitchMoveCopyAndDestructionAtOnce) {
  Scene scene;
  scene.start();
  // A fixed seed gives the same sequence on each run, so a failure comes back at the step number
  // it printed.
  std::mt19937 random(7);
  // The list is never empty, as collect() puts the root in first, so the remainder is well
  // defined.
  auto pick = [&](std::vector<Node*>& nodes) { return nodes[random() % nodes.size()]; };
  // Holds copies made but not yet in the tree; their original may be changed or destroyed
  // meanwhile. Declared after the scene, so any left over are released before it.
  std::vector<Scene::PreparedCopy> pending;
  for (int step = 0; step < 4000; ++step) {
    std::vector<Node*> nodes;
    collect(scene.root(), nodes);
    Node* a = pick(nodes);
    Node* b = pick(nodes);
    switch (random() % 8) {
      case 0:
      case 1: a->addChild("n")->addComponent<Switch>(); break;
      case 2:
      case 3: if (a != &scene.root()) a->setActive(!a->activeSelf()); break;
      // The new parent is picked freely and may be the node itself or one below it, so setParent
      // must not let such a request form a loop; collect() would never return from one.
      case 4: if (a != &scene.root()) a->setParent(b); break;
      // Destroying needs more than 30 nodes and copying fewer than 150, which keeps the tree busy
      // without letting copies of copies run away. A single copy can still bring a whole subtree
      // past 150.
      case 5: if (a != &scene.root() && nodes.size() > 30) scene.destroy(a); break;
      case 6: if (a != &scene.root() && nodes.size() < 150) scene.instantiate(*a, b); break;
      case 7:
        // When no copy is prepared, because of the root, the size or the coin toss, the else
        // branch places the newest waiting one. Its target must be alive, since the list can
        // contain destroyed nodes.
        if (a != &scene.root() && nodes.size() < 150 && random() % 2) pending.push_back(scene.prepareCopy(*a));
        else if (!pending.empty() && b->alive()) {
          scene.place(std::move(pending.back()), b);
          pending.pop_back();
        }
        break;
    }
    // Only every 50th step runs a frame, so destroyed nodes linger in the tree and their state is
    // checked long before they are removed.
    if (step % 50 == 49) scene.frame(0.02f);
    nodes.clear();
    collect(scene.root(), nodes);
    for (Node* n : nodes) {
      ASSERT_EQ(n->activeInHierarchy(), activeUpToRoot(scene, n)) << "step " << step;
      if (auto* s = n->getComponent<Switch>()) {
        // Checked without waiting for a frame, because switching a node runs OnEnable or OnDisable
        // within the call itself.
        ASSERT_EQ(s->on, n->activeInHierarchy() && s->enabled()) << "step " << step;
      }
    }
  }
}
