// The designed level: its file, the scene built from it, and how it plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/assets/asset_files.h"
#include "platform/render/shader_globals.h"
#include "scene/level_data.h"
#include "scene/tunnel_content.h"
#include "tunnel/interactable.h"
#include "tunnel/rotator.h"
#include "tunnel/switch_inside_outside.h"
#include "tunnel_fixture.h"

namespace tunnel_test {
namespace {

scene::LevelParse shippedLevel() {
  return scene::parseLevel(engine::assets::readText(scene::kLevelAsset).value_or(""));
}

bool hasChinese(const std::string& s) {
  // Three-byte UTF-8 sequences starting 0xE4..0xE9 hold the common CJK ideographs.
  for (unsigned char c : s)
    if (c >= 0xE4 && c <= 0xE9) return true;
  return false;
}

TEST(LevelFile, TheShippedLevelReadsCleanlyAndHasTheDesignedSections) {
  const auto parsed = shippedLevel();
  for (const auto& e : parsed.errors) ADD_FAILURE() << e;
  const scene::LevelData& level = parsed.level;
  ASSERT_GE(level.sections.size(), 6u);  // the menu's and at least five for the run
  EXPECT_TRUE(level.sections[0].first.empty());
  std::set<scene::ObstacleShape> shapes;
  bool outside = false, backInside = false;
  std::vector<float> density;  // obstacles per 100 m, averaged over each run section's blocks
  for (std::size_t i = 1; i < level.sections.size(); ++i) {
    const scene::SectionData& s = level.sections[i];
    const scene::BlockData* gate = level.findBlock(s.first);
    ASSERT_NE(gate, nullptr) << s.name << " starts without a gate";
    ASSERT_TRUE(gate->sectionBreak.has_value()) << s.name;
    EXPECT_TRUE(hasChinese(gate->sectionBreak->message)) << s.name << ": " << gate->sectionBreak->message;
    EXPECT_GE(gate->sectionBreak->factor, 1.0f) << s.name;
    if (s.mode == scene::SectionMode::Outside) outside = true;
    if (outside && s.mode == scene::SectionMode::Inside) backInside = true;
    float sum = 0.0f;
    for (const std::string& name : s.blocks) {
      const scene::BlockData* b = level.findBlock(name);
      ASSERT_NE(b, nullptr);
      int obstacles = 0;
      for (const auto& o : b->obstacles) {
        shapes.insert(o.shape);
        if (o.shape != scene::ObstacleShape::Hoop && o.shape != scene::ObstacleShape::Orb) ++obstacles;
      }
      sum += 100.0f * static_cast<float>(obstacles) / b->length;
    }
    density.push_back(sum / static_cast<float>(s.blocks.size()));
  }
  // Difficulty rises: the warm-up is the sparsest section and the speed only grows.
  EXPECT_EQ(std::min_element(density.begin(), density.end()) - density.begin(), 0);
  EXPECT_TRUE(outside);
  EXPECT_TRUE(backInside);
  for (auto shape : {scene::ObstacleShape::Wall, scene::ObstacleShape::Ring, scene::ObstacleShape::Windmill})
    EXPECT_TRUE(shapes.contains(shape));
}

TEST(LevelFile, MistakesAreReportedWithTheirLine) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const std::string good =
      "[textures.Grid]\n"
      "[blocks.a]\nlength = 50.0\n"
      "[[sections]]\nname = \"Menu\"\nblocks = [\"a\"]\n"
      "[[sections]]\nname = \"Run\"\nblocks = [\"a\"]\n";
  EXPECT_TRUE(scene::parseLevel(good).ok());
  const Case cases[] = {
      {"[tunnel]\nlenght = 400.0\n", "line 11: [tunnel]: unknown key 'lenght'"},
      {"[tunnel]\nsides = 20\n", "sides = 20 must be a multiple of 8"},
      {"[tunnel]\nbend_amp = \"big\"\n", "bend_amp must be a number"},
      {"[blocks.b]\nlength = 20.0\nobstacles = [ { shape = \"wall\", z = 19.0 } ]\n", "outside the block"},
      {"[blocks.c]\nobstacles = [ { shape = \"cube\" } ]\n", "shape 'cube' is not one of"},
      {"[blocks.d]\nlength = 20.0\npipe = [[0.0, 10.0]]\nobstacles = [ { shape = \"wall\", z = 12.0 } ]\n",
       "no tube or pipe at z = 12"},
      {"[[sections]]\nname = \"Extra\"\nblocks = [\"nowhere\"]\n", "names block 'nowhere'"},
      {"[[sections]]\nname = \"Dark\"\nblocks = [\"a\"]\ntexture = \"Night\"\n", "texture 'Night' has no"},
      {"[tunnel\n", "line 10:"},
  };
  for (const Case& c : cases) {
    const auto parsed = scene::parseLevel(good + c.text);
    bool found = false;
    for (const auto& e : parsed.errors) found = found || e.find(c.expected) != std::string::npos;
    EXPECT_TRUE(found) << "for\n" << c.text << "got: " << (parsed.errors.empty() ? "no errors" : parsed.errors.front());
  }
  EXPECT_FALSE(scene::parseLevel("[[sections]]\nname = \"Only\"\nblocks = []\n").ok());
}

// The designed level running: menus behind, then a run with an unbreakable ball.
class DesignedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    nodes = scene::buildTunnelContent(*w.scene);
    ASSERT_NE(nodes.level, nullptr);
    w.scene->start();
    level = nodes.level->getComponent<K::LevelManager>();
    player = nodes.player->getComponent<K::PlayerControl>();
    lookAhead = nodes.camera->getComponent<K::CameraLookAhead>();
  }
  // Triangles of the live blocks in front of the camera's far end.
  std::size_t triangles() const {
    std::size_t n = 0;
    std::vector<R::MeshRenderer*> parts;
    for (const K::LevelBlock* b : level->activeBlocks) {
      if (b->node().position().z > level->tunnelLength) continue;
      parts.clear();
      b->node().getComponentsInChildren(parts);
      for (const auto* p : parts)
        if (p->sharedMesh()) n += p->sharedMesh()->triangleCount();
    }
    return n;
  }
  TunnelWorld w{false};
  scene::TunnelNodes nodes;
  K::LevelManager* level = nullptr;
  K::PlayerControl* player = nullptr;
  K::CameraLookAhead* lookAhead = nullptr;
};

TEST_F(DesignedRun, ABallThatCannotCrashRunsEverySectionInsideAndOutsideTheTunnel) {
  w.frames(60);
  EXPECT_EQ(level->currentSectionIdx >= 0, true);
  player->isInvincible = true;
  player->Reset();
  level->StartGame();
  w.game->EnterPlayingBare();
  std::set<int> sections;
  bool sawOutside = false, backInside = false;
  std::size_t maxTriangles = 0;
  float maxMultiplier = 1.0f;
  for (int f = 0; f < 60 * 150 && !backInside; ++f) {
    w.frame();
    for (const K::LevelBlock* b : level->activeBlocks) {
      const float z = b->node().position().z;
      if (z <= 0.0f && z + b->BlockLength() > 0.0f)
        for (std::size_t i = 0; i < level->sections.size(); ++i)
          if (b->node().parent() == level->sections[i]->activeBlocks) sections.insert(static_cast<int>(i));
    }
    if (!player->insideTunnel) {
      sawOutside = true;
      EXPECT_FALSE(lookAhead->insideTunnel);
      EXPECT_GT(nodes.player->localPosition().y, 0.0f);
    } else if (sawOutside) {
      backInside = true;
    }
    maxMultiplier = std::max(maxMultiplier, player->speedMultiplier);
    if (f % 30 == 0) maxTriangles = std::max(maxTriangles, triangles());
  }
  EXPECT_TRUE(sawOutside);
  EXPECT_TRUE(backInside);
  EXPECT_TRUE(lookAhead->insideTunnel);
  EXPECT_GE(sections.size(), 5u);
  EXPECT_GT(maxMultiplier, 1.3f);  // the breaks sped the run up
  // Lean geometry: the whole visible tunnel stays near ten thousand triangles.
  EXPECT_LE(maxTriangles, 11000u);
  RecordProperty("maxTriangles", static_cast<int>(maxTriangles));
}

TEST_F(DesignedRun, TheBendReadsOnScreenYetStaysGentle) {
  // Over a long run of the tunnel: the far end swings well clear of a straight view, while the
  // tunnel never turns more than ten degrees off the straight line over a metre.
  float farthest = 0.0f, steepest = 0.0f;
  for (float d = 0.0f; d < 20000.0f; d += 25.0f) {
    level->zOffset = d;
    const glm::vec3 here = level->CalcOffset(0.0f);
    farthest = std::max(farthest, glm::length(level->CalcOffset(300.0f) - here));
    steepest = std::max(steepest, glm::length(level->CalcOffset(1.0f) - here));
  }
  EXPECT_GT(farthest, 3.0f * 8.5f);  // several tunnel widths at 300 m
  EXPECT_LT(std::atan(steepest), glm::radians(10.0f));
}

TEST_F(DesignedRun, EveryWindmillAndGateIsBuiltAsTheLevelSays) {
  w.frame();
  int rotators = 0, gates = 0, switches = 0;
  for (K::LevelSection* s : level->sections) {
    ASSERT_TRUE(s->prepared()) << s->node().name();
    for (const auto& t : s->blockPool->children()) {
      std::vector<K::Rotator*> r;
      t->getComponentsInChildren(r, true);
      rotators += static_cast<int>(r.size());
      std::vector<K::SectionBreak*> b;
      t->getComponentsInChildren(b, true);
      for (const K::SectionBreak* gate : b) {
        ++gates;
        EXPECT_EQ(gate->node().layer(), scene::kInteractableLayer);
      }
      if (t->getComponent<K::SwitchInsideOutside>()) ++switches;
    }
  }
  EXPECT_GT(rotators, 10);
  EXPECT_EQ(gates, static_cast<int>(level->sections.size()) - 1);
  EXPECT_GT(switches, 5);
}

}  // namespace
}  // namespace tunnel_test
