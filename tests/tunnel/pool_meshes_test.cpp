// The designed level's prepared templates: every renderer in every section's pool must keep the
// bounds recorded in data/pool_bounds.txt (taken when each renderer still widened a mesh copy of
// its own) and its measured length, while renderers made from one shared mesh share one mesh.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_manager.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics_scene/physics_scene.h"
#include "platform/render/fog_settings.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/shader_globals.h"
#include "scene/tunnel_content.h"
#include "tunnel/level_block.h"
#include "tunnel/level_manager.h"
#include "tunnel/level_section.h"

namespace {

namespace K = Varnel::Kestrune;
namespace R = engine::render;

struct PreparedLevel {
  PreparedLevel() {
    engine::log::init(true);
    scene.provide<R::ShaderGlobals>(&globals);
    scene.provide<R::FogSettings>(&fog);
    physics.attach(scene);
    scene.createNode("GameManager")->addComponent<K::GameManager>();
    scene::buildTunnelContent(scene);
    scene.start();
    // Sections are prepared in the level manager's start step, which runs with the first frame.
    scene.frame(1.0f / 60.0f);
    level = scene.findComponent<K::LevelManager>();
  }
  ~PreparedLevel() { physics.detach(scene); }

  R::ShaderGlobals globals;
  R::FogSettings fog;
  engine::physics::PhysicsScene physics;
  engine::Scene scene;
  K::LevelManager* level = nullptr;
};

std::vector<R::MeshRenderer*> renderersOf(const engine::Node& node) {
  std::vector<R::MeshRenderer*> parts;
  node.getComponentsInChildren(parts, true);
  return parts;
}

// The templates a section was given, in the order its pool holds their prepared copies.
std::vector<const K::LevelBlock*> templatesOf(const K::LevelSection& s) {
  std::vector<const K::LevelBlock*> out;
  if (s.firstBlock) out.push_back(s.firstBlock);
  if (s.lastBlock) out.push_back(s.lastBlock);
  for (const K::LevelBlock* b : s.blocks)
    if (b) out.push_back(b);
  return out;
}

TEST(PoolMeshes, EveryPreparedRendererKeepsTheRecordedBounds) {
  PreparedLevel world;
  ASSERT_NE(world.level, nullptr);
  ASSERT_GT(world.level->sections.size(), 1u);
  std::ostringstream recorded;
  for (std::size_t s = 0; s < world.level->sections.size(); ++s) {
    const K::LevelSection& section = *world.level->sections[s];
    ASSERT_TRUE(section.prepared()) << section.node().name();
    for (const auto& pooled : section.blockPool->children()) {
      int part = 0;
      for (const R::MeshRenderer* r : renderersOf(*pooled)) {
        const R::Bounds b = r->sharedMesh() ? r->sharedMesh()->bounds() : R::Bounds{};
        char text[256];
        std::snprintf(text, sizeof text, "%zu %s %d %s %.9g %.9g %.9g %.9g %.9g %.9g", s, pooled->name().c_str(), part++,
                      r->node().name().c_str(), b.center.x, b.center.y, b.center.z, b.extents.x, b.extents.y,
                      b.extents.z);
        recorded << text << '\n';
      }
      if (const auto* block = pooled->getComponent<K::LevelBlock>()) {
        char text[128];
        std::snprintf(text, sizeof text, "%zu %s length %.9g", s, pooled->name().c_str(), block->length);
        recorded << text << '\n';
      }
    }
  }
  const std::filesystem::path fixture = std::filesystem::path(KESTRUNE_SOURCE_DIR) / "tests/tunnel/data/pool_bounds.txt";
  std::ifstream in(fixture);
  ASSERT_TRUE(in) << "no recording at " << fixture;
  std::stringstream expected;
  expected << in.rdbuf();
  if (expected.str() != recorded.str()) {
    const std::filesystem::path actual = std::filesystem::path(KESTRUNE_BINARY_DIR) / "pool_bounds.actual.txt";
    std::ofstream(actual) << recorded.str();
    FAIL() << "the prepared renderers' bounds differ from the recording; compare " << actual << " with " << fixture;
  }
}

TEST(PoolMeshes, RenderersOfOneSharedMeshShareOneWidenedMesh) {
  PreparedLevel world;
  ASSERT_NE(world.level, nullptr);
  // Templates of one block (in several sections, inside and outside) share its meshes: each
  // shared mesh must map to the same widened mesh wherever it was prepared.
  std::map<const R::Mesh*, const R::Mesh*> widenedOf;
  std::size_t renderers = 0;
  for (const K::LevelSection* section : world.level->sections) {
    const auto templates = templatesOf(*section);
    ASSERT_EQ(templates.size(), section->blockPool->childCount()) << section->node().name();
    for (std::size_t i = 0; i < templates.size(); ++i) {
      const auto sources = renderersOf(templates[i]->node());
      const auto prepared = renderersOf(*section->blockPool->child(i));
      ASSERT_EQ(sources.size(), prepared.size()) << templates[i]->node().name();
      for (std::size_t p = 0; p < sources.size(); ++p) {
        const R::Mesh* source = sources[p]->sharedMesh().get();
        const R::Mesh* widened = prepared[p]->sharedMesh().get();
        ASSERT_NE(source, nullptr);
        // One bend for every section: each mesh is widened where it is, never copied.
        EXPECT_EQ(widened, source) << templates[i]->node().name() << " part " << p;
        const auto [it, added] = widenedOf.emplace(source, widened);
        EXPECT_EQ(it->second, widened) << templates[i]->node().name() << " part " << p << " has a copy of its own";
        ++renderers;
      }
    }
  }
  std::set<const R::Mesh*> distinct;
  for (const auto& [source, widened] : widenedOf) distinct.insert(widened);
  EXPECT_EQ(distinct.size(), widenedOf.size()) << "two shared meshes were given one widened mesh";
  EXPECT_LT(widenedOf.size(), renderers);  // the designed level does share meshes
}

// Blocks whose parts come out the same (a plain stretch of tunnel, a gate, a blade) are given one
// mesh for them, so no two meshes of the prepared level hold the same geometry.
TEST(PoolMeshes, PartsOfTheSameGeometryShareOneMeshAcrossBlocks) {
  PreparedLevel world;
  ASSERT_NE(world.level, nullptr);
  std::set<const R::Mesh*> meshes;
  std::size_t parts = 0;
  for (const K::LevelSection* section : world.level->sections)
    for (const auto& pooled : section->blockPool->children())
      for (const R::MeshRenderer* r : renderersOf(*pooled)) {
        meshes.insert(r->sharedMesh().get());
        ++parts;
      }
  const std::vector<const R::Mesh*> list(meshes.begin(), meshes.end());
  for (std::size_t i = 0; i < list.size(); ++i)
    for (std::size_t j = i + 1; j < list.size(); ++j)
      EXPECT_FALSE(R::sameGeometry(*list[i], *list[j])) << list[i]->name() << " is kept twice";
  EXPECT_LT(2 * list.size(), parts);
}

}  // namespace
