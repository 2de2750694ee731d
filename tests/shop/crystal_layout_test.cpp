#include "shop/crystal_layout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/random.h"
#include "shop/crystal.h"

namespace {

shop::CrystalLayoutSettings always() {
  shop::CrystalLayoutSettings s;
  s.trailEvery = 1e-3f;  // every block
  return s;
}

TEST(CrystalLayout, PointsAreOnTheBallsCircleWithZeroAtTheBottom) {
  const glm::vec3 bottom = shop::crystalPoint(0.0f, 8.0f, 3.0f);
  EXPECT_NEAR(bottom.x, 0.0f, 1e-5f);
  EXPECT_NEAR(bottom.y, -8.0f, 1e-5f);
  EXPECT_EQ(bottom.z, 3.0f);
  const glm::vec3 quarter = shop::crystalPoint(90.0f, 8.0f, 0.0f);
  EXPECT_NEAR(quarter.x, 8.0f, 1e-5f);
  EXPECT_NEAR(quarter.y, 0.0f, 1e-5f);
}

TEST(CrystalLayout, ClearanceAgainstBoxesAndBands) {
  shop::BlockObstacles o;
  o.boxes.push_back({{-1.0f, -9.0f, 10.0f}, {1.0f, -7.0f, 12.0f}});
  o.bands.push_back({30.0f, 32.0f});
  const float c = 2.0f;
  EXPECT_FALSE(shop::isClear({0.0f, -8.0f, 11.0f}, c, o));  // inside the box
  EXPECT_FALSE(shop::isClear({0.0f, -8.0f, 13.9f}, c, o));  // 1.9 from its end
  EXPECT_TRUE(shop::isClear({0.0f, -8.0f, 14.1f}, c, o));
  EXPECT_TRUE(shop::isClear({0.0f, 8.0f, 11.0f}, c, o));    // the other side of the tunnel
  EXPECT_FALSE(shop::isClear({0.0f, 8.0f, 29.0f}, c, o));   // any angle near a turning blade
  EXPECT_TRUE(shop::isClear({0.0f, 8.0f, 27.5f}, c, o));
}

TEST(CrystalLayout, TrailsStayClearInsideTheBlockAndFollowTheBall) {
  engine::Random random(7);
  shop::WayThrough way;
  shop::BlockObstacles o;
  // A wall over the bottom half of the block's middle, and the ball a blade sweeps near its end.
  o.boxes.push_back({{-8.5f, -8.5f, 20.0f}, {8.5f, 0.0f, 23.0f}});
  o.boxes.push_back({{-2.5f, 5.5f, 42.5f}, {2.5f, 10.5f, 47.5f}});
  const auto s = always();
  int trails = 0;
  for (int i = 0; i < 300; ++i) {
    std::vector<glm::vec3> out;
    shop::layoutCrystals(50.0f, o, s, random, way, out);
    if (out.empty()) continue;
    ++trails;
    ASSERT_EQ(out.size(), static_cast<std::size_t>(s.trailLength));
    for (std::size_t k = 0; k < out.size(); ++k) {
      const glm::vec3& p = out[k];
      EXPECT_TRUE(shop::isClear(p, s.clearance, o));
      EXPECT_NEAR(std::hypot(p.x, p.y), s.radius, 1e-4f);
      EXPECT_GE(p.z, s.endMargin);
      EXPECT_LE(p.z, 50.0f - s.endMargin);
      if (k > 0) {
        EXPECT_NEAR(p.z - out[k - 1].z, s.spacing, 1e-4f);
        // Neighbours sit within the drift of each other around the tunnel.
        const float turn = std::fabs(std::remainder(glm::degrees(std::atan2(p.x, -p.y)) -
                                                        glm::degrees(std::atan2(out[k - 1].x, -out[k - 1].y)),
                                                    360.0f));
        EXPECT_LE(turn, s.maxDrift + 1e-3f);
      }
    }
  }
  EXPECT_GT(trails, 150);  // most blocks find a clear lane
}

TEST(CrystalLayout, ABlockedBlockGetsNothingAndAShortOneAShorterTrail) {
  engine::Random random(3);
  shop::WayThrough way;
  shop::BlockObstacles full;
  full.bands.push_back({0.0f, 50.0f});
  std::vector<glm::vec3> out;
  for (int i = 0; i < 50; ++i) shop::layoutCrystals(50.0f, full, always(), random, way, out);
  EXPECT_TRUE(out.empty());

  const shop::BlockObstacles none;
  shop::layoutCrystals(12.0f, none, always(), random, way, out);  // 6 m between the margins: two fit
  EXPECT_EQ(out.size(), 2u);
  out.clear();
  shop::layoutCrystals(5.0f, none, always(), random, way, out);  // inside the end margins: none fit
  EXPECT_TRUE(out.empty());
}

TEST(CrystalLayout, TrailsComeAtTheChosenMeanDistance) {
  engine::Random random(11);
  shop::WayThrough way;
  const shop::BlockObstacles none;
  shop::CrystalLayoutSettings s;
  s.trailEvery = 300.0f;
  std::vector<glm::vec3> out;
  const int blocks = 6000;  // 300 km of 50 m blocks: about 1000 trails
  for (int i = 0; i < blocks; ++i) shop::layoutCrystals(50.0f, none, s, random, way, out);
  const double trails = static_cast<double>(out.size()) / s.trailLength;
  EXPECT_NEAR(trails, blocks * 50.0 / 300.0, 100.0);
}

TEST(CrystalLayout, CrystalsLeaveTheCalmBallAWayThrough) {
  // A wall across all but a gap at the top, 30 m in: a crystal 6 m before it at the bottom would
  // need a half turn in 6 m. The same crystal 40 m before, or just past the wall, is fair.
  shop::BlockObstacles o;
  o.boxes.push_back({{-8.5f, -8.5f, 60.0f}, {8.5f, 4.0f, 63.0f}});
  shop::CrystalLayoutSettings s;
  shop::WayThrough way;
  way.compute(100.0f, o, s);
  EXPECT_FALSE(way.canPass(shop::crystalPoint(0.0f, 8.0f, 54.0f)));
  EXPECT_FALSE(way.canPass(shop::crystalPoint(0.0f, 8.0f, 61.0f)));  // inside the wall
  EXPECT_TRUE(way.canPass(shop::crystalPoint(0.0f, 8.0f, 66.0f)));
  EXPECT_TRUE(way.canPass(shop::crystalPoint(180.0f, 8.0f, 58.0f)));  // in the gap's lane
  // 180 degrees at 1.5 m a degree is 270 m; the gap spans about 60 degrees, so from the bottom the
  // ball must start turning some 200 m before. A short block has no room to.
  EXPECT_FALSE(way.canPass(shop::crystalPoint(0.0f, 8.0f, 20.0f)));
  EXPECT_TRUE(way.canPass(shop::crystalPoint(120.0f, 8.0f, 20.0f)));
  // Something sliding round the section leaves no way through before it, only after.
  shop::BlockObstacles sliding;
  sliding.bands.push_back({40.0f, 43.0f});
  way.compute(100.0f, sliding, s);
  EXPECT_FALSE(way.canPass(shop::crystalPoint(90.0f, 8.0f, 20.0f)));
  EXPECT_TRUE(way.canPass(shop::crystalPoint(90.0f, 8.0f, 50.0f)));
}

TEST(CrystalLayout, ATwoFacetToothBlocksEveryDegreeItCovers) {
  // The two collision boxes of a 30 degree tooth on the pipe at the bottom, as the game builds
  // them: their middles fall on half degrees, where rounding once skipped whole degrees.
  shop::BlockObstacles tooth;
  tooth.boxes.push_back({{-0x1.3c14f4p+1f, -0x1.32941ap+3f, 48.0f}, {0x1.0907ep-2f, -0x1.cd76b4p+2f, 51.0f}});
  tooth.boxes.push_back({{-0x1.0907ep-2f, -0x1.32941ap+3f, 48.0f}, {0x1.3c14f4p+1f, -0x1.cd76b4p+2f, 51.0f}});
  shop::WayThrough way;
  way.compute(70.0f, tooth, shop::CrystalLayoutSettings{});
  for (int a = -20; a <= 20; ++a)
    EXPECT_FALSE(way.canPass(shop::crystalPoint(static_cast<float>(a), 8.0f, 48.0f))) << a << " degrees";
  EXPECT_TRUE(way.canPass(shop::crystalPoint(30.0f, 8.0f, 48.0f)));
}

TEST(CrystalLayout, HarderSectionsCarryMoreAndAFixedLaneIsKept) {
  const shop::CrystalLayoutSettings s;
  EXPECT_FLOAT_EQ(shop::trailChance(50.0f, 1.0f, s), 50.0f / s.trailEvery);
  EXPECT_FLOAT_EQ(shop::trailChance(50.0f, 1.1f, s), 50.0f / s.trailEvery * (1.0f + 0.1f * s.harderBonus));
  EXPECT_FLOAT_EQ(shop::trailChance(50.0f, 2.0f, s), 50.0f / s.trailEvery * s.harderMost);
  EXPECT_FLOAT_EQ(shop::trailChance(50.0f, 0.75f, s), 50.0f / s.trailEvery);  // a continue is no easier

  engine::Random random(5);
  shop::WayThrough way;
  std::vector<glm::vec3> out;
  ASSERT_TRUE(shop::layoutTrail(160.0f, {}, s, random, 30.0f, way, out));
  for (const glm::vec3& p : out) EXPECT_NEAR(glm::degrees(std::atan2(p.x, -p.y)), 30.0f, 1e-3f);
  // A lane that is blocked everywhere gives nothing rather than another lane.
  shop::BlockObstacles bottom;
  bottom.boxes.push_back({{-2.0f, -8.5f, 0.0f}, {2.0f, -7.0f, 160.0f}});
  out.clear();
  EXPECT_FALSE(shop::layoutTrail(160.0f, bottom, s, random, 0.0f, way, out));
  EXPECT_TRUE(out.empty());
}

TEST(RunTally, ResetsWhenTheTunnelDistanceGoesBack) {
  Varnel::Kestrune::RunTally t;
  t.observe(0.0f);
  t.count = 4;
  t.observe(120.0f);  // the run goes on
  EXPECT_EQ(t.count, 4);
  t.observe(120.0f);  // crashed: the tunnel stands
  EXPECT_EQ(t.count, 4);
  t.observe(0.4f);  // the next run's tunnel
  EXPECT_EQ(t.count, 0);
}

}  // namespace
