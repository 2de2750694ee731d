// Pool preparation, measuring, bounds, texture override and the composition of a pass.
#include <gtest/gtest.h>

#include <set>

#include "platform/render/texture.h"
#include "tunnel_fixture.h"

namespace tunnel_test {
namespace {

// Lists the pool in child order. The order matters: the optional first and last blocks take the
// lowest indexes, random draws start after them, and readyCopies uses the same indexes.
std::vector<std::string> poolNames(const K::LevelSection& s) {
  std::vector<std::string> names;
  for (const auto& c : s.blockPool->children()) names.push_back(c->name());
  return names;
}

// Generates one pass and returns the template names it used.
std::vector<std::string> pass(K::LevelSection& s) {
  std::vector<std::string> names;
  // Starts the pass afresh, so the helper can be called repeatedly on one section. Every block is
  // placed at z 0, since only the order of names counts here.
  s.StartSection();
  while (!s.IsSectionCompleted()) names.push_back(s.GenerateBlock(0.0f)->node().name());
  return names;
}

// Adds a menu section first, so that the sections a test adds are run sections; the level manager
// refuses a scene without any. Tests add their sections and settings before w.start(), which
// prepares the pools.
class SectionTest : public ::testing::Test {
 protected:
  void SetUp() override { w.section("Menu", 1, {w.block("M")}); }
  TunnelWorld w;
};

TEST_F(SectionTest, FirstLastAndRandomBlocksMakeOnePass) {
  auto* s = w.section("S", 4, {w.block("b0"), w.block("b1"), w.block("b2")}, w.block("first"), w.block("last"));
  w.start();
  // Four random blocks plus the first and the last: 4 + 1 + 1 = 6.
  EXPECT_FLOAT_EQ(s->sectionLength, 6.0f);
  EXPECT_FALSE(s->blockPool->activeSelf());
  EXPECT_EQ(poolNames(*s), (std::vector<std::string>{"first", "last", "b0", "b1", "b2"}));
  const auto names = pass(*s);
  ASSERT_EQ(names.size(), 6u);
  EXPECT_EQ(names.front(), "first");
  EXPECT_EQ(names.back(), "last");
  // Indexes 1 to 4 are the random draws. None may be "first" or "last", though both sit in the
  // same pool.
  for (std::size_t i = 1; i < 5; ++i) EXPECT_TRUE(names[i][0] == 'b') << names[i];
  EXPECT_TRUE(s->IsSectionCompleted());
}

TEST_F(SectionTest, WithoutOptionalBlocksTheRandomIndexCoversThePool) {
  auto* s = w.section("S", 10, {w.block("b0"), w.block("b1"), w.block("b2")});
  w.start();
  std::set<std::string> seen;
  // Fifty draws from three blocks. If the random range left out either end of the pool, that block
  // would be missing from the set.
  for (int i = 0; i < 5; ++i) {
    const auto names = pass(*s);
    EXPECT_EQ(names.size(), 10u);
    seen.insert(names.begin(), names.end());
  }
  EXPECT_EQ(seen, (std::set<std::string>{"b0", "b1", "b2"}));
}

TEST_F(SectionTest, OnlyALastBlockIsChildZeroAndNeverDrawnAtRandom) {
  auto* s = w.section("S", 3, {w.block("b0")}, nullptr, w.block("last"));
  w.start();
  EXPECT_EQ(poolNames(*s), (std::vector<std::string>{"last", "b0"}));
  // Length 3 plus the last block makes four. With "last" at child 0 and no first block, the draws
  // have to start at child 1.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pass(*s), (std::vector<std::string>{"b0", "b0", "b0", "last"}));
}

TEST_F(SectionTest, AFractionalLengthNeverPlacesTheLastBlock) {
  auto* s = w.section("S", 9.5f, {w.block("b0")}, nullptr, w.block("last"));
  w.start();
  // 9.5 plus one for the last block. The pass ends at the first whole count past 10.5, which is
  // 11, and all eleven blocks are random ones.
  EXPECT_FLOAT_EQ(s->sectionLength, 10.5f);
  const auto names = pass(*s);
  EXPECT_EQ(names.size(), 11u);
  for (const auto& n : names) EXPECT_EQ(n, "b0");
}

TEST_F(SectionTest, BlocksTurnInStepsOf45DegreesOrKeepTheTemplatesTurn) {
  auto* turning = w.section("Turning", 40, {w.block("b0")});
  K::LevelBlock* tilted = w.block("tilted");
  // 30 is not a multiple of 45, so a turn that had been randomised or snapped would show up in the
  // copy.
  tilted->node().setLocalEulerAngles(glm::vec3(0.0f, 0.0f, 30.0f));
  auto* still = w.section("Still", 5, {tilted});
  still->randomiseRotation = false;
  w.start();
  std::set<int> angles;
  for (int i = 0; i < 40; ++i) {
    const float z = turning->GenerateBlock(0.0f)->node().localEulerAngles().z;
    const float steps = z / 45.0f;
    EXPECT_NEAR(steps, std::round(steps), 1e-3f) << z;
    // Modulo 8 folds a full turn, 360 degrees, onto 0, so the same orientation is not counted
    // twice.
    angles.insert(static_cast<int>(std::lround(steps)) % 8);
  }
  // Forty draws over eight possible turns. Asking for more than four different ones leaves room
  // for chance but still rules out a fixed turn.
  EXPECT_GT(angles.size(), 4u);
  K::LevelBlock* copy = still->GenerateBlock(7.0f);
  EXPECT_NEAR(copy->node().localEulerAngles().z, 30.0f, 1e-3f);
  EXPECT_EQ(copy->node().position(), glm::vec3(0.0f, 0.0f, 7.0f));
}

TEST_F(SectionTest, MeasuresTheWorldZOfTwoCornersOfEveryPart) {
  K::LevelBlock* block = w.block("measured");
  engine::Node* part = w.scene->createNode("Part", &block->node());
  part->setLocalPosition(glm::vec3(0.0f, 0.0f, 12.0f));
  part->addComponent<R::MeshRenderer>(boundsMesh(0.0f, 50.0f), std::make_shared<R::Material>());
  // The block's own mesh spans 0..50 (see TunnelWorld::block); drop it to leave only the part.
  block->node().getComponent<R::MeshRenderer>()->setSharedMesh(nullptr);
  auto* s = w.section("S", 1, {block});
  w.start();
  // The part covers world z 12 to 62. The length is the difference between the two corners, 50,
  // not the far end at 62.
  EXPECT_FLOAT_EQ(s->GenerateBlock(0.0f)->BlockLength(), 50.0f);
}

TEST_F(SectionTest, PreparedMeshesAreEnlargedByTheBendOnceAndSharedByEveryCopy) {
  K::LevelBlock* block = w.block("b0", 40.0f);
  const std::shared_ptr<R::Mesh> original = block->node().getComponent<R::MeshRenderer>()->sharedMesh();
  auto* s = w.section("S", 3, {block});
  // Set before start, because the meshes are widened by this amount while the pool is prepared.
  w.level->bendAmp = 7.0f;
  w.start();
  const auto* pooled = s->blockPool->child(0)->getComponent<R::MeshRenderer>();
  EXPECT_EQ(pooled->sharedMesh(), original);  // widened in place: no copy of the vertices
  // 7 m are added on both sides, so 17 grows by 14. Without this margin a block bent sideways
  // could be culled while still in view.
  EXPECT_FLOAT_EQ(pooled->sharedMesh()->bounds().size().x, 17.0f + 14.0f);
  EXPECT_FLOAT_EQ(pooled->sharedMesh()->bounds().min().z, -7.0f);
  EXPECT_FLOAT_EQ(s->GenerateBlock(0.0f)->BlockLength(), 40.0f);  // measured before enlarging
  for (int i = 0; i < 3; ++i) {
    const auto* copy = s->GenerateBlock(0.0f)->node().getComponent<R::MeshRenderer>();
    EXPECT_EQ(copy->sharedMesh(), pooled->sharedMesh());  // no vertex copies per block
    EXPECT_EQ(copy->sharedMaterial(), pooled->sharedMaterial());
  }
}

TEST_F(SectionTest, ATemplateInSeveralSectionsIsMeasuredUnwidenedAndWidenedOnce) {
  K::LevelBlock* shared = w.block("shared", 40.0f);
  const std::shared_ptr<R::Mesh> original = shared->node().getComponent<R::MeshRenderer>()->sharedMesh();
  auto* a = w.section("A", 2, {shared});
  // The same template is passed as this section's first block, so it is child 0 here and "own" is
  // child 1.
  auto* b = w.section("B", 2, {w.block("own", 40.0f)}, shared);
  w.level->bendAmp = 5.0f;
  w.start();
  const auto* inA = a->blockPool->child(0)->getComponent<R::MeshRenderer>();
  const auto* inB = b->blockPool->child(0)->getComponent<R::MeshRenderer>();
  EXPECT_EQ(inA->sharedMesh(), inB->sharedMesh());
  EXPECT_NE(inA->sharedMesh(), b->blockPool->child(1)->getComponent<R::MeshRenderer>()->sharedMesh());
  // Widened a second time for section B, the near edge would be at -10.
  EXPECT_FLOAT_EQ(inB->sharedMesh()->bounds().min().z, -5.0f);
  // The second section measures the template's own bounds, not the widened ones.
  EXPECT_FLOAT_EQ(a->GenerateBlock(0.0f)->BlockLength(), 40.0f);
  // Measured from widened bounds, the shared block would be 50 m long (40 + 2 × 5) and leave gaps
  // in the tunnel. Both templates here are 40 m, so it does not matter which one is drawn.
  EXPECT_FLOAT_EQ(b->GenerateBlock(0.0f)->BlockLength(), 40.0f);
  EXPECT_EQ(inA->sharedMesh(), original);
}

TEST_F(SectionTest, TheOverrideReplacesOnlyTexturesNamedGridOnMaterialCopies) {
  auto grid = R::makeSolidTexture("Grid", glm::vec4(1.0f));
  auto other = R::makeSolidTexture("Stripes", glm::vec4(1.0f));
  auto override = R::makeSolidTexture("Amber", glm::vec4(1.0f));
  auto gridMaterial = std::make_shared<R::Material>();
  gridMaterial->mainTexture = grid;
  auto otherMaterial = std::make_shared<R::Material>();
  otherMaterial->mainTexture = other;
  K::LevelBlock* block = w.block("b0");
  block->node().getComponent<R::MeshRenderer>()->setSharedMaterial(gridMaterial);
  engine::Node* part = w.scene->createNode("Part", &block->node());
  part->addComponent<R::MeshRenderer>(boundsMesh(0.0f, 10.0f), otherMaterial);
  engine::Node* bare = w.scene->createNode("Bare", &block->node());
  // A renderer without a material has no texture to compare. Preparation must pass over it and
  // leave it null.
  bare->addComponent<R::MeshRenderer>(boundsMesh(0.0f, 10.0f), nullptr);
  auto* s = w.section("S", 1, {block});
  s->overrrideTunnelTexture = override;
  w.start();
  engine::Node* copy = &s->GenerateBlock(0.0f)->node();
  EXPECT_EQ(copy->getComponent<R::MeshRenderer>()->sharedMaterial()->mainTexture, override);
  EXPECT_EQ(copy->find("Part")->getComponent<R::MeshRenderer>()->sharedMaterial()->mainTexture, other);
  EXPECT_EQ(copy->find("Bare")->getComponent<R::MeshRenderer>()->sharedMaterial(), nullptr);
  EXPECT_EQ(gridMaterial->mainTexture, grid);  // the shared material is left alone
}

TEST_F(SectionTest, ASectionWithoutBlocksIsReportedAndStaysUnprepared) {
  auto* s = w.section("Empty", 3, {});
  // A run section that has blocks, so the scene is not made up of empty run sections only.
  w.section("Run", 3, {w.block("b0")});
  engine::log::clearCaptured();
  w.start();
  EXPECT_FALSE(s->prepared());
  // An unprepared section returns null, so a caller has to check before using the block.
  EXPECT_EQ(s->GenerateBlock(0.0f), nullptr);
  bool logged = false;
  for (const auto& line : engine::log::recent(20))
    if (line.text == "No LevelBlock objects found in section Empty") logged = true;
  EXPECT_TRUE(logged);
}

// Counts creation steps, so a test can tell when a block's copy came to life.
struct AwakeProbe : engine::ComponentOf<AwakeProbe> {
  // Shared by all probes and never reset, so tests compare it with a value they took earlier.
  static inline int awakened = 0;
  void Awake() override { ++awakened; }
  [[nodiscard]] std::string_view typeName() const override { return "AwakeProbe"; }
};

TEST_F(SectionTest, CopiesMadeAheadComeToLifeOnlyWhenGenerated) {
  K::LevelBlock* probed = w.block("b0");
  probed->node().addComponent<AwakeProbe>();
  auto* s = w.section("S", 6, {probed, w.block("b1")}, w.block("first"));
  w.start();
  // Taken after start, so whatever start itself awakens is already counted.
  const int before = AwakeProbe::awakened;
  const std::size_t found = w.scene->findComponents<AwakeProbe>(true).size();
  int made = 0;
  while (s->PrepareAhead()) ++made;
  // One copy of the first block; of each random one what a refill of the tunnel (ten blocks) may
  // draw among two, at most four; each copy in two steps, made and then finished.
  EXPECT_EQ(made, 2 * 9);
  EXPECT_EQ(s->readyCopies(0), 1u);
  EXPECT_EQ(s->readyCopies(1), 4u);
  EXPECT_EQ(AwakeProbe::awakened, before);  // nothing of a copy ahead runs, or is found
  EXPECT_EQ(w.scene->findComponents<AwakeProbe>(true).size(), found);

  std::vector<std::string> names;
  int probesBorn = 0;
  s->StartSection();
  // Seven blocks: "first" and six random ones. If one template is drawn more than four times, its
  // ready copies run out and the rest are made on the spot, with the same result.
  while (!s->IsSectionCompleted()) {
    const int awakeBefore = AwakeProbe::awakened;
    K::LevelBlock* b = s->GenerateBlock(10.0f);
    names.push_back(b->node().name());
    EXPECT_TRUE(b->node().activeInHierarchy());
    EXPECT_EQ(b->node().parent(), s->activeBlocks);
    EXPECT_FLOAT_EQ(b->node().position().z, 10.0f);
    if (names.back() == "b0") {
      EXPECT_EQ(AwakeProbe::awakened, awakeBefore + 1) << "its creation step runs as it is generated";
      ++probesBorn;
    }
  }
  EXPECT_EQ(names.front(), "first");
  // The only copy of "first" was used up, and generating blocks does not refill the stock.
  EXPECT_EQ(s->readyCopies(0), 0u);
  EXPECT_EQ(w.scene->findComponents<AwakeProbe>(true).size(), found + static_cast<std::size_t>(probesBorn));
  // Used copies are made again in later quiet frames; more blocks than copies still come.
  while (s->PrepareAhead()) {
  }
  EXPECT_EQ(s->readyCopies(0), 1u);
  EXPECT_EQ(s->readyCopies(1), 4u);
}

}  // namespace
}  // namespace tunnel_test
