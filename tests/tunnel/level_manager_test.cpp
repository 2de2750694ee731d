// The bend, block streaming and recycling, section order, speed sources and the shader parameters.
#include <gtest/gtest.h>

#include "tunnel_fixture.h"

namespace tunnel_test {
namespace {

using K::GameState;

// Expected CalcOffset result at one total travel distance. At distance 0 the offset is already x
// 10, the default amplitude, so the bend does not begin at zero.
struct BendCase {
  float distance;
  glm::vec3 expected;
};

TEST(Bend, MatchesTheReferenceValuesWithTheDefaults) {
  const BendCase cases[] = {{0.0f, {10.0f, 0.0f, 0.0f}},
                            {100.0f, {10.263f, 0.069f, 0.0f}},
                            {500.0f, {11.239f, 1.436f, 0.0f}},
                            {1000.0f, {12.961f, 2.723f, 0.0f}},
                            {5000.0f, {21.256f, 11.150f, 0.0f}}};
  K::LevelManager level;  // constructor defaults: bendFreq 0.1, bendAmp 10
  for (const auto& c : cases) {
    // The offset depends on zOffset + z only: split the distance both ways.
    level.zOffset = 0.0f;
    const glm::vec3 a = level.CalcOffset(c.distance);
    // For 1000 m this puts 500 m into zOffset and passes 500 m as z. It must give the same bend as
    // zOffset 0 with z 1000, or blocks would shift sideways as they scroll.
    level.zOffset = c.distance * 0.5f;
    const glm::vec3 b = level.CalcOffset(c.distance * 0.5f);
    for (const glm::vec3& v : {a, b}) {
      EXPECT_NEAR(v.x, c.expected.x, 1e-3f) << "at " << c.distance;
      EXPECT_NEAR(v.y, c.expected.y, 1e-3f) << "at " << c.distance;
      // Compared exactly: the bend moves points sideways and up or down, never along the tunnel.
      EXPECT_EQ(v.z, 0.0f);
    }
  }
}

// Distance 0 is in the list on purpose: the default amplitude gives x 10 there, so a result of
// zero shows that the amplitude scales the whole offset and no constant is left.
TEST(Bend, NoAmplitudeNoBend) {
  K::LevelManager level;
  level.bendAmp = 0.0f;
  for (float d : {0.0f, 123.0f, 5000.0f}) EXPECT_EQ(level.CalcOffset(d), glm::vec3(0.0f));
}

// A menu section at index 0 and two run sections, two blocks each. One pass through the run
// sections is 2 × 30 + 2 × 50 = 160 m, so a 200 m tunnel has to wrap around. Template A serves
// both Menu and Two.
class LevelManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a = w.block("A", 50.0f);
    b = w.block("B", 30.0f);
    w.section("Menu", 2, {a});
    w.section("One", 2, {b});
    w.section("Two", 2, {a});
    // Set before start, because the fog distances are derived from it there.
    w.level->tunnelLength = 200.0f;
    w.start();
  }
  TunnelWorld w;
  K::LevelBlock* a = nullptr;
  K::LevelBlock* b = nullptr;
};

TEST_F(LevelManagerTest, SceneStartFindsSectionsAndSetsTheFog) {
  EXPECT_EQ(K::LevelManager::instance, w.level);
  ASSERT_EQ(w.level->sections.size(), 3u);
  EXPECT_EQ(w.level->sections[1]->node().name(), "One");
  EXPECT_EQ(w.level->player, w.player);
  EXPECT_TRUE(w.fog.enabled);
  // The fog begins at 70 percent of the tunnel length, 0.7 × 200, and is full at the far end,
  // where new blocks appear.
  EXPECT_FLOAT_EQ(w.fog.start, 140.0f);
  EXPECT_FLOAT_EQ(w.fog.end, 200.0f);
}

TEST_F(LevelManagerTest, StartGameFillsTheTunnelFromJustBehindThePlayer) {
  w.play();
  // At full acceleration a frame of 1/60 s covers about 1 m, clear of the 0.5 m asserted below
  // even with the speed noise.
  w.player->acceleration = 1.0f;
  w.frame();
  const float s = w.level->zOffset;
  ASSERT_GT(s, 0.5f);
  // Blocks of section One (30 m) twice, then Two (50 m) twice, then One again...
  const float lengths[] = {30.0f, 30.0f, 50.0f, 50.0f, 30.0f, 30.0f};
  // The first block starts at the player and has moved back by one frame's travel. The starts are
  // then -s, 30 - s, 60 - s, 110 - s, 160 - s and 190 - s.
  float expected = -s;
  ASSERT_GE(w.level->activeBlocks.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(w.level->activeBlocks[i]->node().position().z, expected, 1e-3f) << i;
    expected += lengths[i];
  }
  // Stops at the first far end at or beyond the tunnel length.
  EXPECT_GE(w.level->currentZ, 200.0f);
  // Where the last block starts. It must lie short of 200 m, or one block too many was placed;
  // here it is 190 - s, with the far end at 220 - s.
  EXPECT_LT(w.level->currentZ - w.level->activeBlocks.back()->BlockLength(), 200.0f);
}

TEST_F(LevelManagerTest, SectionOrderInRunsAndMenusWrapsToTheFirstRunSection) {
  auto orderOf = [&] {
    std::vector<int> order;
    for (const K::LevelBlock* block : w.level->activeBlocks) order.push_back(w.sectionOf(block));
    return order;
  };
  // In the menu order the ends fall at 50, 100, 130, 160, 210, 260 and 290 m, so seven blocks
  // reach past 280. A run ends its eighth block at 320 m, and its wrap goes back to section 1,
  // skipping the menu.
  w.level->tunnelLength = 280.0f;
  w.level->Reset();
  w.frame();
  EXPECT_EQ(orderOf(), (std::vector<int>{0, 0, 1, 1, 2, 2, 1}));
  w.play();
  w.frame();
  EXPECT_EQ(orderOf(), (std::vector<int>{1, 1, 2, 2, 1, 1, 2, 2}));
}

TEST_F(LevelManagerTest, ABlockExactlyItsLengthBehindStaysOneMoreFrame) {
  w.game->EnterPlayingBare();
  w.player->crashed = true;  // the tunnel stands still
  w.level->Reset();
  w.frame();
  K::LevelBlock* first = w.level->activeBlocks.front();
  // The block is moved by hand to exactly its own length behind the player. Only a position
  // strictly below minus the length recycles it, as the extra millimetre further down shows.
  first->node().setLocalPosition(glm::vec3(0.0f, 0.0f, -50.0f));
  w.frame();
  ASSERT_EQ(w.level->activeBlocks.front(), first);
  first->node().setLocalPosition(glm::vec3(0.0f, 0.0f, -50.001f));
  const std::size_t before = w.level->activeBlocks.size();
  w.frame();
  EXPECT_NE(w.level->activeBlocks.front(), first);
  // One block leaves and none is added: the tunnel has not moved, so its far end still lies beyond
  // the tunnel length.
  EXPECT_EQ(w.level->activeBlocks.size(), before - 1);
}

TEST_F(LevelManagerTest, RecyclesBlocksBehindAndKeepsTheTunnelFull) {
  w.play();
  // Ten seconds of running, enough for the whole first fill to pass behind the player and be
  // recycled.
  w.frames(600);
  ASSERT_FALSE(w.level->activeBlocks.empty());
  for (const K::LevelBlock* block : w.level->activeBlocks)
    EXPECT_GE(block->node().position().z, -block->BlockLength());
  EXPECT_GE(w.level->currentZ, 200.0f);
  // A block's position is its near edge. At or below 0 it means the front block still begins at or
  // behind the player, with no gap.
  const float frontEnd = w.level->activeBlocks.front()->node().position().z;
  EXPECT_LE(frontEnd, 0.0f);
}

TEST_F(LevelManagerTest, MenusScrollAtTwentyWhateverThePlayersSpeed) {
  w.level->Reset();
  // Doubling the multiplier would show at once if the menus used the player's speed. One second at
  // the fixed 20 m/s gives 20 m.
  w.player->speedMultiplier = 2.0f;
  w.frames(60);
  EXPECT_NEAR(w.level->zOffset, 20.0f, 1e-2f);
}

TEST_F(LevelManagerTest, ACrashStopsTheTunnelAtOnce) {
  w.play();
  w.frames(30);
  w.player->crashed = true;
  w.game->EnterDeadBare();
  const float distance = w.level->zOffset;
  const float z = w.level->activeBlocks.front()->node().position().z;
  w.frames(30);
  // Exact equality holds because a crashed player's speed is 0. The dead state must not fall back
  // to the menus' 20 m/s either.
  EXPECT_EQ(w.level->zOffset, distance);
  EXPECT_EQ(w.level->activeBlocks.front()->node().position().z, z);
}

TEST_F(LevelManagerTest, PausedEverythingStaysAsItIs) {
  w.play();
  w.frames(30);
  // A pause is both a stopped clock and a game state, so both are set by hand here.
  w.scene->setTimeScale(0.0f);
  w.game->EnterPausedBare();
  const float distance = w.level->zOffset;
  const float zOffset = w.globals.getFloat(R::globals::kZOffset);
  const glm::vec4 camera = w.globals.getVector(R::globals::kCameraOffset);
  w.frames(30);
  EXPECT_EQ(w.level->zOffset, distance);
  EXPECT_EQ(w.globals.getFloat(R::globals::kZOffset), zOffset);
  EXPECT_EQ(w.globals.getVector(R::globals::kCameraOffset), camera);
}

TEST_F(LevelManagerTest, PublishesTheBendEveryFrameAndClearsItWhenDestroyed) {
  w.level->bendAmp = 12.0f;
  w.level->bendFreq = 0.4f;
  w.frames(10);
  EXPECT_EQ(w.globals.getFloat(R::globals::kZOffset), w.level->zOffset);
  EXPECT_EQ(w.globals.getFloat(R::globals::kBend), 12.0f);
  EXPECT_EQ(w.globals.getFloat(R::globals::kBendFreq), 0.4f);
  // The camera sits at z 0, so its offset depends on zOffset alone and is recomputed as the tunnel
  // moves.
  EXPECT_EQ(w.level->cameraOffset, w.level->CalcOffset(0.0f));
  EXPECT_EQ(w.globals.getVector(R::globals::kCameraOffset), glm::vec4(w.level->cameraOffset, 0.0f));
  w.scene->destroy(w.levelNode);
  w.frame();
  EXPECT_EQ(w.globals.getFloat(R::globals::kZOffset), 0.0f);
  EXPECT_EQ(w.globals.getFloat(R::globals::kBend), 0.0f);
  // The frequency is cleared to 1, while the other globals go to 0.
  EXPECT_EQ(w.globals.getFloat(R::globals::kBendFreq), 1.0f);
  EXPECT_EQ(w.globals.getVector(R::globals::kCameraOffset), glm::vec4(0.0f));
  EXPECT_EQ(K::LevelManager::instance, nullptr);
}

TEST_F(LevelManagerTest, GenerationOffLetsTheFarEndComeCloserAndResumesSeamlessly) {
  w.play();
  w.frame();
  w.level->enableGeneration = false;
  const float end = w.level->currentZ;
  const float distance = w.level->zOffset;
  w.frames(60);
  // With nothing appended, the far end retreats by exactly the distance travelled, so it still
  // matches the end of the last block.
  EXPECT_NEAR(w.level->currentZ, end - (w.level->zOffset - distance), 1e-2f);
  const K::LevelBlock* last = w.level->activeBlocks.back();
  EXPECT_NEAR(w.level->currentZ, last->node().position().z + last->BlockLength(), 1e-2f);
  K::LevelManager::EnableGeneration(true);
  w.frame();
  EXPECT_GE(w.level->currentZ, 200.0f);
  for (std::size_t i = 1; i < w.level->activeBlocks.size(); ++i) {
    const K::LevelBlock* p = w.level->activeBlocks[i - 1];
    // Each block must start where the one before it ends, including the first one placed after the
    // break. A stale currentZ would leave a gap or an overlap there.
    EXPECT_NEAR(w.level->activeBlocks[i]->node().position().z, p->node().position().z + p->BlockLength(), 1e-2f);
  }
}

TEST(LevelManagerLimits, RefusesASceneWithoutRunSections) {
  TunnelWorld w;
  // The first section is the menu, so this scene has nothing for a run to use.
  w.section("Menu", 2, {w.block("A")});
  engine::log::clearCaptured();
  w.start();
  w.frames(5);
  EXPECT_TRUE(w.level->activeBlocks.empty());
  bool logged = false;
  for (const auto& line : engine::log::recent(20))
    if (line.level == engine::log::Level::Error && line.text.find("at least one run section") != std::string::npos)
      logged = true;
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace tunnel_test
