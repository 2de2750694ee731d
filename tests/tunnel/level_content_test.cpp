// The designed level: its file, the scene built from it, and how it plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

#include "platform/assets/asset_files.h"
#include "platform/render/shader_globals.h"
#include "scene/level_data.h"
#include "scene/tunnel_content.h"
#include "scene/tunnel_geometry.h"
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

// Every coarse list joins every few rings and the last, through the very vertices the full list has
// at the tube's ends: neighbouring blocks drawn with different lists still meet ring to ring.
TEST(TunnelGeometry, ATubesCoarseListsJoinEveryFewRingsAndShareItsEndRings) {
  scene::geometry::MeshBuilder tube;
  tube.coarse = {{2, {{}, 10.0f}}, {4, {{}, 150.0f}}};
  // 45 m in 5 m rings: nine bands; coarse, 0-2, 2-4, 4-6, 6-8, 8-9 and 0-4, 4-8, 8-9.
  scene::geometry::addTube(tube, 8.5f, 10.0f, 55.0f, 24, 5.0f, true, 6, 8.0f);
  const auto mesh = tube.build("Tube");
  ASSERT_EQ(mesh->triangleCount(), 9u * 24u * 2u);
  ASSERT_EQ(mesh->coarseLists().size(), 2u);
  const auto& v = mesh->vertices();
  auto endVertices = [&](const std::vector<std::uint32_t>& list) {
    std::set<std::uint32_t> ends;
    for (std::uint32_t i : list)
      if (v[i].position.z == 10.0f || v[i].position.z == 55.0f) ends.insert(i);
    return ends;
  };
  // Every triangle winds the way the full ones do, seen from the axis.
  auto facing = [&](const std::vector<std::uint32_t>& list, std::size_t t) {
    const glm::vec3 a = v[list[t]].position, b = v[list[t + 1]].position, c = v[list[t + 2]].position;
    const glm::vec3 axis(0.0f, 0.0f, (a.z + b.z + c.z) / 3.0f);
    return glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0f - axis) > 0.0f;
  };
  const bool full = facing(mesh->indices(), 0);
  const std::set<std::uint32_t> fullEnds = endVertices(mesh->indices());
  ASSERT_EQ(fullEnds.size(), 2u * 2u * 24u);
  struct Case {
    std::size_t bands;
    float distance;
    std::set<float> rings;
  };
  const Case cases[] = {{5, 10.0f, {10.0f, 20.0f, 30.0f, 40.0f, 50.0f, 55.0f}}, {3, 150.0f, {10.0f, 30.0f, 50.0f, 55.0f}}};
  for (std::size_t k = 0; k < 2; ++k) {
    const auto& list = mesh->coarseLists()[k];
    EXPECT_EQ(list.indices.size(), cases[k].bands * 24u * 2u * 3u) << "list " << k;
    EXPECT_EQ(list.distance, cases[k].distance);
    std::set<float> rings;
    for (std::uint32_t i : list.indices) rings.insert(v[i].position.z);
    EXPECT_EQ(rings, cases[k].rings) << "list " << k;
    EXPECT_EQ(endVertices(list.indices), fullEnds) << "list " << k;
    for (std::size_t t = 0; t < list.indices.size(); t += 3)
      ASSERT_EQ(facing(list.indices, t), full) << "list " << k << ", triangle " << t / 3;
  }
  // Anything else in the mesh: no coarse list, which would leave it out.
  scene::geometry::MeshBuilder mixed = tube;
  mixed.quad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1});
  EXPECT_TRUE(mixed.build("Mixed")->coarseLists().empty());
}

// Where a coarse list takes over, a facet as long as its step strays from the bent tube's curve by
// under a pixel of the window; the shipped level's blocks carry those lists, coarser farther out.
TEST(TunnelGeometry, TheFarTunnelsFacetsStayWithinAPixelOfTheBend) {
  const scene::LevelData level = shippedLevel().level;
  const scene::TunnelSettings& t = level.tunnel;
  // The bend's sharpest curve over the first 40 km (where floats still follow it to well under a
  // per cent): the bound the lists are made for holds, and is not loose.
  float curvature = 0.0f;
  constexpr float h = 10.0f;
  for (float z = 0.0f; z < 40000.0f; z += h) {
    const glm::vec2 a(engine::render::tunnelBend(t.bendAmp, t.bendFreq, 0.0f, z - h));
    const glm::vec2 b(engine::render::tunnelBend(t.bendAmp, t.bendFreq, 0.0f, z));
    const glm::vec2 c(engine::render::tunnelBend(t.bendAmp, t.bendFreq, 0.0f, z + h));
    curvature = std::max(curvature, glm::length(a - 2.0f * b + c) / (h * h));
  }
  const float bound = scene::greatestBendCurvature(t.bendAmp, t.bendFreq);
  EXPECT_LE(curvature, bound);
  EXPECT_GT(curvature, 0.9f * bound);
  const float pixel = 2.0f * std::tan(glm::radians(0.5f * level.camera.fieldOfView)) / 960.0f;
  const auto details = scene::tubeDetails(level);
  ASSERT_FALSE(details.empty());
  for (std::size_t k = 0; k < details.size(); ++k) {
    const float chord = static_cast<float>(details[k].ringStep) * t.ringSpacing;
    EXPECT_LE(chord * chord * bound / 8.0f, 1.001f * pixel * details[k].distance) << "list " << k;
    if (k > 0) {
      EXPECT_GT(details[k].ringStep, details[k - 1].ringStep);
      EXPECT_GT(details[k].distance, details[k - 1].distance);
    }
  }
  // A walled block's surface draws them.
  engine::Scene scene;
  scene::BlockFactory factory(scene, level);
  const scene::BlockData* open = level.findBlock("open");
  ASSERT_NE(open, nullptr);
  std::vector<engine::render::MeshRenderer*> renderers;
  factory.build(*open, scene::SectionMode::Inside, &scene.root())
      ->getComponentsInChildren(renderers, true);
  const auto surface = std::find_if(renderers.begin(), renderers.end(),
                                    [](auto* r) { return r->sharedMesh()->name() == "TunnelSurface"; });
  ASSERT_NE(surface, renderers.end());
  const auto& lists = (*surface)->sharedMesh()->coarseLists();
  ASSERT_EQ(lists.size(), details.size());
  for (std::size_t k = 0; k < details.size(); ++k) EXPECT_EQ(lists[k].distance, details[k].distance);
}

TEST(LevelFile, TheShippedLevelReadsCleanlyAndHasTheDesignedSections) {
  const auto parsed = shippedLevel();
  for (const auto& e : parsed.errors) ADD_FAILURE() << e;
  const scene::LevelData& level = parsed.level;
  // The menu's and at least twelve for the run, so a loop of them outlasts a long run.
  ASSERT_GE(level.sections.size(), 13u);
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
    EXPECT_GE(s.blocks.size(), 4u) << s.name << " needs several blocks to pick from";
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
  // Difficulty rises: the warm-up is the sparsest section, the later half denser than the earlier,
  // and the speed only grows.
  EXPECT_EQ(std::min_element(density.begin(), density.end()) - density.begin(), 0);
  const auto half = density.begin() + static_cast<std::ptrdiff_t>(density.size() / 2);
  EXPECT_GT(std::accumulate(half, density.end(), 0.0f) / static_cast<float>(density.end() - half),
            std::accumulate(density.begin(), half, 0.0f) / static_cast<float>(half - density.begin()));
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
      "[textures.Grid]\nglow = [0.2, 0.55, 1.0, 1.0]\n"
      "[blocks.a]\nlength = 50.0\n"
      "[[sections]]\nname = \"Menu\"\nblocks = [\"a\"]\n"
      "[[sections]]\nname = \"Run\"\nblocks = [\"a\"]\n";
  EXPECT_TRUE(scene::parseLevel(good).ok());
  const Case cases[] = {
      {"[tunnel]\nlenght = 400.0\n", "line 12: [tunnel]: unknown key 'lenght'"},
      {"[tunnel]\nsides = 20\n", "sides = 20 must be a multiple of 8"},
      {"[tunnel]\nbend_amp = \"big\"\n", "bend_amp must be a number"},
      {"[blocks.b]\nlength = 20.0\nobstacles = [ { shape = \"wall\", z = 19.0 } ]\n", "outside the block"},
      {"[blocks.c]\nobstacles = [ { shape = \"cube\" } ]\n", "shape 'cube' is not one of"},
      {"[blocks.d]\nlength = 20.0\npipe = [[0.0, 10.0]]\nobstacles = [ { shape = \"wall\", z = 12.0 } ]\n",
       "no tube or pipe at z = 12"},
      {"[[sections]]\nname = \"Extra\"\nblocks = [\"nowhere\"]\n", "names block 'nowhere'"},
      {"[[sections]]\nname = \"Dark\"\nblocks = [\"a\"]\ntexture = \"Night\"\n", "texture 'Night' has no"},
      {"[tunnel\n", "line 11:"},
      // An obstacle as light as a section's grid glow melts into it, whatever the hues.
      {"[textures.Dim]\nglow = [1.0, 0.55, 0.1, 1.0]\n[tunnel]\nobstacle_colour = [1.0, 0.36, 0.16, 1.0]\n"
       "[[sections]]\nname = \"Amber\"\nblocks = [\"a\"]\ntexture = \"Dim\"\n",
       "line 15: section Amber: [tunnel] obstacle_colour (lightness 61) is too close to the glow of [textures.Dim]"},
      {"[blocks.s]\nobstacles = [ { shape = \"wall\", z = 5.0, slide = 200.0 } ]\n", "slide = 200 is outside"},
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
  const auto* camera = nodes.camera->getComponent<R::Camera>();
  ASSERT_EQ(camera, R::Camera::main(*w.scene));
  int walledFrames = 0, openFrames = 0, wrongOpenings = 0, gaps = 0;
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
    // The camera is told where the tube opens exactly while every live block is a closed tube,
    // and the blocks then meet end to end, so no sky can show between them.
    const auto& openings = camera->tubeOpenings;
    const auto& blocks = level->activeBlocks;
    const bool walled = !blocks.empty() && std::all_of(blocks.begin(), blocks.end(), [](const K::LevelBlock* b) {
      return b->tubeRadius > 0.0f;
    });
    (walled ? walledFrames : openFrames) += 1;
    if (openings.known != walled) ++wrongOpenings;
    if (walled) {
      if (std::abs(openings.nearZ - blocks.front()->node().position().z) > 1e-3f ||
          std::abs(openings.farZ - (blocks.back()->node().position().z + blocks.back()->BlockLength())) > 1e-3f)
        ++wrongOpenings;
      for (std::size_t i = 1; i < blocks.size(); ++i)
        if (std::abs(blocks[i - 1]->node().position().z + blocks[i - 1]->BlockLength() - blocks[i]->node().position().z) > 1e-2f)
          ++gaps;
    }
  }
  EXPECT_GT(walledFrames, 0);
  EXPECT_GT(openFrames, 0);
  EXPECT_EQ(wrongOpenings, 0);
  EXPECT_EQ(gaps, 0);
  EXPECT_TRUE(sawOutside);
  EXPECT_TRUE(backInside);
  EXPECT_TRUE(lookAhead->insideTunnel);
  EXPECT_GE(sections.size(), 5u);
  EXPECT_GT(maxMultiplier, 1.3f);  // the breaks sped the run up
  // Lean geometry: the whole visible tunnel stays near ten thousand triangles.
  EXPECT_LE(maxTriangles, 11000u);
  RecordProperty("maxTriangles", static_cast<int>(maxTriangles));
}

TEST_F(DesignedRun, APlayerWhoDoesNothingSurvivesTheOpeningWhateverTheSeed) {
  // The first message is still up and a new player has not found the keys yet.
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    w.scene->random().seed(seed);
    player->Reset();
    level->StartGame();
    w.game->EnterPlayingBare();
    const float start = w.scene->time().time;
    while (level->zOffset < 150.0f || w.scene->time().time - start < 2.0f) {
      w.frame();
      ASSERT_FALSE(player->crashed) << "seed " << seed << ": crashed at " << level->zOffset << " m";
    }
  }
}

// The blocks a run meets over its first `distance` metres, as "section/block" in order.
std::vector<std::string> blocksMet(std::uint32_t seed, float distance) {
  TunnelWorld w(false);
  const scene::TunnelNodes nodes = scene::buildTunnelContent(*w.scene);
  EXPECT_NE(nodes.level, nullptr);
  if (!nodes.level) return {};
  w.scene->random().seed(seed);
  w.scene->start();
  w.frame(0.0f);  // the level manager starts, behind the menus
  auto* level = nodes.level->getComponent<K::LevelManager>();
  auto* player = nodes.player->getComponent<K::PlayerControl>();
  player->isInvincible = true;
  player->Reset();
  level->StartGame();
  w.game->EnterPlayingBare();
  std::vector<std::string> met;
  const K::LevelBlock* newest = nullptr;
  while (level->zOffset < distance) {
    w.frame(1.0f / 30.0f);
    if (level->activeBlocks.empty() || level->activeBlocks.back() == newest) continue;
    // Every block after the newest one seen is new.
    auto it = std::find(level->activeBlocks.begin(), level->activeBlocks.end(), newest);
    it = it == level->activeBlocks.end() ? level->activeBlocks.begin() : it + 1;
    for (; it != level->activeBlocks.end(); ++it)
      met.push_back((*it)->node().parent()->parent()->name() + "/" + (*it)->node().name());
    newest = level->activeBlocks.back();
  }
  return met;
}

TEST(DesignedLevel, TwoSeedsMeetTheSectionsInOrderButDifferentBlocksPastTenKilometres) {
  const auto a = blocksMet(1, 10500.0f), b = blocksMet(2, 10500.0f);
  ASSERT_FALSE(a.empty());
  auto sectionsOf = [](const std::vector<std::string>& met) {
    std::vector<std::string> order;
    for (const std::string& m : met)
      if (const std::string s = m.substr(0, m.find('/')); order.empty() || order.back() != s) order.push_back(s);
    return order;
  };
  const auto orderA = sectionsOf(a), orderB = sectionsOf(b);
  // Every run section, then round again from the first run section, never the menu's.
  EXPECT_GE(std::set<std::string>(orderA.begin(), orderA.end()).size(), 13u);
  EXPECT_EQ(std::count(orderA.begin(), orderA.end(), "Menu"), 0);
  EXPECT_EQ(std::count(orderA.begin(), orderA.end(), "Warmup"), 2) << "the loop should wrap once within 10 km";
  const std::size_t common = std::min(orderA.size(), orderB.size());
  EXPECT_TRUE(std::equal(orderA.begin(), orderA.begin() + static_cast<std::ptrdiff_t>(common), orderB.begin()));
  EXPECT_NE(a, b);
  // The second pass of the loop meets pairs of blocks the first did not.
  std::set<std::pair<std::string, std::string>> firstLoop;
  std::size_t i = 1, fresh = 0;
  for (; i < a.size(); ++i) {
    if (a[i].starts_with("Warmup/") && !a[i - 1].starts_with("Warmup/")) break;  // round again
    firstLoop.insert({a[i - 1], a[i]});
  }
  for (++i; i < a.size(); ++i) fresh += firstLoop.contains({a[i - 1], a[i]}) ? 0 : 1;
  EXPECT_GT(fresh, 5u);
  RecordProperty("blocksMet", static_cast<int>(a.size()));
  RecordProperty("freshPairsAfterTheLoop", static_cast<int>(fresh));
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
