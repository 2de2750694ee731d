// Section breaks hold generation during a run until the player passes them.
#include <gtest/gtest.h>

#include "tunnel/interactable.h"
#include "tunnel_fixture.h"

namespace tunnel_test {
namespace {

using K::GameState;

class SectionBreakTest : public ::testing::Test {
 protected:
  // A gate block: a break slab across the tunnel 2 m into the block.
  K::LevelBlock* gate(const std::string& message, float factor) {
    K::LevelBlock* block = w.block("Gate", 50.0f);
    engine::Node* slab = w.scene->createNode("SectionBreak", &block->node());
    slab->setLayer(kInteractable);
    slab->setLocalPosition(glm::vec3(0.0f, 0.0f, 2.0f));
    auto* b = slab->addComponent<K::SectionBreak>();
    b->SetMessages({message, {}, {}});
    b->increaseFactor = factor;
    auto* c = slab->addComponent<engine::physics::ColliderComponent>();
    c->frame = engine::physics::ColliderFrame::Tunnel;
    c->addBox(glm::vec3(10.0f, 10.0f, 0.25f));
    return block;
  }
  TunnelWorld w;
};

TEST_F(SectionBreakTest, ABreakMadeDuringARunHoldsGenerationUntilPassed) {
  w.section("Menu", 2, {w.block("M")});
  w.section("One", 3, {w.block("A", 40.0f)}, gate("加速！", 1.25f));
  w.section("Two", 3, {w.block("B", 40.0f)}, gate("", 1.1f));
  w.level->tunnelLength = 400.0f;
  w.start();
  w.play();
  w.frame();
  // The run opens with section One's gate: generation stops right after it.
  ASSERT_EQ(w.level->activeBlocks.size(), 1u);
  EXPECT_FALSE(w.level->enableGeneration);
  // The player reaches it within a step or two; the tunnel then fills up to the next gate.
  w.frames(10);
  EXPECT_FLOAT_EQ(w.player->speedMultiplier, 1.25f);
  EXPECT_EQ(w.shownMessage(), "加速！");
  EXPECT_FALSE(w.level->enableGeneration);  // Two's gate was made during the run
  EXPECT_EQ(w.level->activeBlocks.size(), 1u + 3u + 1u);  // One's gate and pass, then Two's gate
  EXPECT_EQ(w.sectionOf(w.level->activeBlocks.back()), 2);
  EXPECT_LT(w.level->currentZ, w.level->tunnelLength);

  // Passing Two's gate (empty message) shows nothing but resumes generation and applies its factor;
  // generation then runs through Two's pass up to One's next gate, which holds it again.
  for (int i = 0; i < 900 && w.shownMessage() == "加速！"; ++i) w.frame();  // it fades after 2.6 s
  EXPECT_EQ(w.shownMessage(), "");
  for (int i = 0; i < 900 && w.player->speedMultiplier < 1.3f; ++i) w.frame();
  EXPECT_FLOAT_EQ(w.player->speedMultiplier, 1.25f * 1.1f);
  EXPECT_EQ(w.shownMessage(), "");
  EXPECT_FALSE(w.level->enableGeneration);
  EXPECT_EQ(w.sectionOf(w.level->activeBlocks.back()), 1);
  EXPECT_EQ(w.level->activeBlocks.back()->node().name(), "Gate");
}

TEST_F(SectionBreakTest, BreaksBehindTheMenusLetTheTunnelRunThrough) {
  w.section("Menu", 1, {w.block("M")});
  w.section("One", 2, {w.block("A")}, gate("出发", 1.5f));
  w.level->tunnelLength = 400.0f;
  w.start();
  w.level->Reset();
  w.frame();
  EXPECT_TRUE(w.level->enableGeneration);
  EXPECT_GE(w.level->currentZ, 400.0f);
  // Templates prepared at scene start did nothing either.
  EXPECT_EQ(w.player->speedMultiplier, 1.0f);
}

}  // namespace
}  // namespace tunnel_test
