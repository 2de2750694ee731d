/*
 * Checks the data that drawing relies on, with no draw call made: bounds, meshes and their coarse
 * lists, uv tangents, winding, sharing between renderers, fog, shader globals, the tunnel bend and
 * the camera. Shapes are small primitives of known size, so the expected numbers can be worked out
 * by hand. RendererTest is the one fixture; the other tests build their own objects. The captured
 * log is the one piece of shared state a test reads, and it is cleared just before use.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/render/fog_settings.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/primitives.h"
#include "platform/render/shader_globals.h"

namespace {

using namespace engine::render;

void expectNear(const glm::vec3& a, const glm::vec3& b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Bounds, ExpandGrowsSizeByAmountHalfOnEachSide) {
  Bounds b = Bounds::fromMinMax({0, 0, 12}, {2, 4, 62});
  // An amount of 20 puts 10 on each side: x from 0..2 to -10..12, z from 12..62 to 2..72.
  b.expand(2.0f * 10.0f);
  expectNear(b.min(), {-10, -10, 2});
  expectNear(b.max(), {12, 14, 72});
}

TEST(Bounds, TransformedHoldsTheRotatedBox) {
  const Bounds b = Bounds::fromMinMax({-1, -2, 0}, {1, 2, 10});
  // The turn applies first and the shift second. Corner (1, 2, 10) turns to (-2, 1, 10) and then
  // moves to (-2, 1, 15), so the x and y sizes swap.
  const glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1.0f), {0, 0, 5}), glm::radians(90.0f), {0, 0, 1});
  const Bounds w = b.transformed(m);
  expectNear(w.min(), {-2, -1, 5});
  expectNear(w.max(), {2, 1, 15});
}

TEST(Mesh, CopyIsANewMeshWithTheSameGeometryAndBounds) {
  auto m = makeBox({2, 2, 2});
  Bounds big = m->bounds();
  // Extents go from 1 to 3. The copy must take these set bounds over, as working them out from its
  // vertices would give 1 again.
  big.expand(4.0f);
  m->setBounds(big);
  const Mesh copy(*m);
  EXPECT_NE(copy.id(), m->id());
  EXPECT_EQ(copy.vertices().size(), m->vertices().size());
  expectNear(copy.bounds().extents, {3, 3, 3});
}

TEST(Mesh, EachDistanceDrawsTheCoarsestListThatHasTakenOver) {
  auto m = makeBox({2, 2, 2});
  const std::vector<std::uint32_t> some(m->indices().begin(), m->indices().begin() + 6);
  // Out of order and empty lists are left out: a finer list must never be drawn farther out.
  m->setCoarseLists({{some, 10.0f}, {some, 5.0f}, {{}, 20.0f}, {some, 40.0f}});
  // The lists at 10 and 40 stay; the one at 5 is nearer than the list before it, and the one at 20
  // is empty.
  ASSERT_EQ(m->coarseLists().size(), 2u);
  EXPECT_EQ(m->coarseLists()[1].distance, 40.0f);
  // List 0 is the full mesh and list n the nth coarse one. A list takes over exactly at its
  // distance, so 10.0 already gives 1.
  const std::pair<float, std::size_t> cases[] = {{0.0f, 0}, {9.9f, 0}, {10.0f, 1}, {39.0f, 1}, {40.0f, 2}, {1e6f, 2}};
  for (const auto& [distance, list] : cases) EXPECT_EQ(m->listAt(distance), list) << distance << " m";
  // Copies keep them; new geometry drops them, as they no longer cover it.
  EXPECT_EQ(Mesh(*m).coarseLists().size(), 2u);
  // Real copies, not references: append would otherwise read from the very vectors it is growing.
  const std::vector<Vertex> more = m->vertices();
  const std::vector<std::uint32_t> moreIndices = m->indices();
  m->append(more, moreIndices);
  EXPECT_TRUE(m->coarseLists().empty());
  EXPECT_EQ(m->listAt(1e6f), 0u);
}

// Once the GL holds a mesh, its CPU copy goes: what drawing still asks of it stays, and new
// geometry takes the mesh back; one marked to keep it, or copied after, is told apart.
TEST(Mesh, ReleasedGeometryKeepsBoundsCountsAndListDistances) {
  auto m = makeBox({2, 2, 2});
  const std::vector<std::uint32_t> some(m->indices().begin(), m->indices().begin() + 6);
  m->setCoarseLists({{some, 10.0f}});
  const std::size_t triangles = m->triangleCount();
  const Bounds bounds = m->bounds();
  m->releaseGeometry();
  EXPECT_TRUE(m->released());
  // Capacity rather than size, because a vector that is merely emptied keeps its memory.
  EXPECT_EQ(m->vertices().capacity(), 0u);
  EXPECT_EQ(m->indices().capacity(), 0u);
  EXPECT_EQ(m->coarseLists().at(0).indices.capacity(), 0u);
  EXPECT_EQ(m->triangleCount(), triangles);
  // With no vertices left to measure, this call must leave the stored bounds alone.
  m->recalculateBounds();
  expectNear(m->bounds().extents, bounds.extents);
  // The distance of 10 outlives the list's indices, so 20 still picks the first coarse list.
  EXPECT_EQ(m->listAt(20.0f), 1u);

  // Cleared so that a warning left by an earlier mesh cannot satisfy the search below.
  engine::log::clearCaptured();
  const Mesh copy(*m);
  EXPECT_EQ(copy.triangleCount(), 0u) << "the copy has nothing to draw";
  bool warned = false;
  for (const auto& line : engine::log::recent()) warned |= line.text.find("copied after the GL") != std::string::npos;
  EXPECT_TRUE(warned);

  m->setGeometry(makeQuad({1, 1})->vertices(), makeQuad({1, 1})->indices());
  EXPECT_FALSE(m->released());
  EXPECT_EQ(m->triangleCount(), 2u);

  auto kept = makeBox({2, 2, 2});
  kept->keepGeometry = true;
  kept->releaseGeometry();
  EXPECT_FALSE(kept->released());
  // With keepGeometry set the release does nothing: six faces of two triangles are still there.
  EXPECT_EQ(kept->triangleCount(), 12u);
  EXPECT_FALSE(kept->vertices().empty());
}

// A vertex's uv tangents are the surface's metres per unit of u and of v: a quad's sides; on a
// tube, the chord of its own flat facet (each facet has its own columns) and the length along z.
TEST(Mesh, UvTangentsAreTheSurfacesStepsPerUnitOfUvOnEachFlatFace) {
  std::vector<UvTangents> t;
  uvTangents(*makeQuad({3.0f, 2.0f}), t);
  ASSERT_EQ(t.size(), 4u);
  for (const UvTangents& q : t) {
    expectNear(q.u, {3, 0, 0}, 1e-5f);
    expectNear(q.v, {0, 2, 0}, 1e-5f);
  }
  const int sides = 8;
  const auto tube = makeTube(2.0f, 10.0f, sides, 2, true, 4.0f, 5.0f);
  uvTangents(*tube, t);
  ASSERT_EQ(t.size(), tube->vertices().size());
  // A facet is 2 · r · sin(π / 8) = 1.531 wide. Four units of u go round eight facets, half a unit
  // each, so the u tangent is 3.061 long. Along z, 10 m over 5 units of v give 2.
  const float chord = 2.0f * 2.0f * std::sin(glm::pi<float>() / sides);
  const auto& idx = tube->indices();
  for (std::size_t i = 0; i < idx.size(); i += 3) {
    const auto& v = tube->vertices();
    const glm::vec3 face = glm::normalize(glm::cross(v[idx[i + 1]].position - v[idx[i]].position,
                                                     v[idx[i + 2]].position - v[idx[i]].position));
    for (std::size_t k = i; k < i + 3; ++k) {
      const UvTangents& q = t[idx[k]];
      // A vertex shared by two facets would get a blend of both directions, which lies in neither
      // plane.
      EXPECT_NEAR(glm::dot(q.u, face), 0.0f, 1e-4f) << "vertex " << idx[k] << " lies on its facet";
      EXPECT_NEAR(glm::length(q.u), chord * sides / 4.0f, 1e-3f);
      expectNear(q.v, {0, 0, 2}, 1e-4f);
    }
  }
  // A triangle without uv area adds nothing; a vertex of none keeps zero tangents.
  Mesh flat;
  // All three corners share one uv, so solving for the tangents would divide by zero. The fourth
  // vertex belongs to no triangle.
  flat.setGeometry({{{0, 0, 0}, {0, 0, 1}, {0, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 0}}, {{0, 1, 0}, {0, 0, 1}, {0, 0}},
                    {{5, 5, 5}}},
                   {0, 1, 2});
  // The vector still holds the tube's tangents, so this also checks that the call resizes and
  // clears it.
  uvTangents(flat, t);
  ASSERT_EQ(t.size(), 4u);
  for (const UvTangents& q : t) {
    expectNear(q.u, glm::vec3(0.0f));
    expectNear(q.v, glm::vec3(0.0f));
  }
}

// Every triangle's (b − a) × (c − a) must point away from the side it is seen from (left-handed
// display), so GL's counter-clockwise front faces are the ones facing the viewer.
void expectFacesToward(const Mesh& m, bool inward) {
  const auto& v = m.vertices();
  const auto& i = m.indices();
  // Without indices the loop would check nothing and the test would pass. A failed ASSERT leaves
  // only this helper; the caller carries on with its next shape.
  ASSERT_FALSE(i.empty());
  for (std::size_t t = 0; t + 2 < i.size(); t += 3) {
    const glm::vec3 a = v[i[t]].position, b = v[i[t + 1]].position, c = v[i[t + 2]].position;
    const glm::vec3 e = glm::cross(b - a, c - a);
    if (glm::length(e) < 1e-5f) continue;  // degenerate at the sphere poles
    // The sum is not normalised, as only the sign of the dot product counts. The side comes from
    // the mesh's own normals; the flag merely labels the failure message.
    glm::vec3 n = v[i[t]].normal + v[i[t + 1]].normal + v[i[t + 2]].normal;
    ASSERT_LT(glm::dot(e, n), 0.0f) << "triangle " << t / 3 << (inward ? " (inward)" : "");
  }
}

TEST(Primitives, FrontFacesPointAlongTheirNormals) {
  expectFacesToward(*makeSphere(1.0f, 12, 8), false);
  expectFacesToward(*makeBox({1, 2, 3}), false);
  expectFacesToward(*makeQuad({1, 1}), false);
  expectFacesToward(*makeTube(8.0f, 50.0f, 16, 4, true), true);
  expectFacesToward(*makeTube(8.0f, 50.0f, 16, 4, false), false);
  const auto tube = makeTube(8.0f, 50.0f, 16, 4, true);
  // The tube starts at z = 0 and runs forward, rather than being centred like the box.
  EXPECT_NEAR(tube->bounds().min().z, 0.0f, 1e-5f);
  EXPECT_NEAR(tube->bounds().max().z, 50.0f, 1e-5f);
}

class RendererTest : public ::testing::Test {
 protected:
  engine::Scene scene;
  // Declared before the material, whose initialiser below already uses it.
  std::shared_ptr<Texture> grid = makeGridTexture("Grid", {.size = 16});
  std::shared_ptr<Material> tunnel = [this] {
    auto m = std::make_shared<Material>(ShaderKind::Tunnel, "Tunnel");
    m->mainTexture = grid;
    return m;
  }();
};

TEST_F(RendererTest, CopiesShareMeshAndMaterialUntilOneAsksForItsOwn) {
  engine::Node* a = scene.createNode("Block");
  auto* r = a->addComponent<MeshRenderer>(makeTube(8, 50, 8, 1, true), tunnel);
  engine::Node* b = scene.instantiate(*a);
  auto* rb = b->getComponent<MeshRenderer>();
  ASSERT_NE(rb, nullptr);
  // Pointers are compared, not contents: instantiating must not duplicate the mesh or the
  // material.
  EXPECT_EQ(rb->sharedMesh(), r->sharedMesh());
  EXPECT_EQ(rb->sharedMaterial(), r->sharedMaterial());

  // The template's own mesh with enlarged bounds; copies made after share that one.
  Mesh* own = r->mesh();
  Bounds enlarged = own->bounds();
  enlarged.expand(20.0f);
  own->setBounds(enlarged);
  EXPECT_TRUE(r->ownsMesh());
  EXPECT_EQ(r->mesh(), own);  // copied only once
  // The copy made before the change keeps the old mesh, whose half width is the tube's radius of
  // 8; the template's own now reaches 18.
  EXPECT_NE(rb->sharedMesh().get(), own);
  EXPECT_NEAR(rb->sharedMesh()->bounds().extents.x, 8.0f, 1e-4f);
  engine::Node* c = scene.instantiate(*a);
  EXPECT_EQ(c->getComponent<MeshRenderer>()->sharedMesh().get(), own);
  // It shares the template's private mesh without owning it.
  EXPECT_FALSE(c->getComponent<MeshRenderer>()->ownsMesh());

  // A per-renderer material with an override texture leaves the shared one alone.
  auto stripes = makeSolidTexture("Stripes", glm::vec4(1, 0, 0, 1));
  // Asking for material() gives this renderer its own, still with the grid texture until the next
  // line swaps it.
  Material* mat = rb->material();
  ASSERT_EQ(mat->mainTextureName(), "Grid");
  mat->mainTexture = stripes;
  EXPECT_EQ(r->sharedMaterial()->mainTextureName(), "Grid");
  EXPECT_EQ(rb->sharedMaterial()->mainTextureName(), "Stripes");
  EXPECT_NE(rb->sharedMaterial()->id(), tunnel->id());
}

TEST_F(RendererTest, WorldBoundsFollowTheNode) {
  engine::Node* n = scene.createNode("Obstacle");
  auto* r = n->addComponent<MeshRenderer>(makeBox({2, 2, 2}), tunnel);
  n->setPosition({0, -7, 30});
  const Bounds w = r->worldBounds();
  expectNear(w.center, {0, -7, 30});
  expectNear(w.extents, {1, 1, 1});
}

TEST(FogSettings, FadesLinearlyAndFollowsTheBackgroundUntilGivenAColour) {
  FogSettings fog;
  fog.enabled = true;
  fog.start = 350.0f;
  fog.end = 500.0f;
  EXPECT_FLOAT_EQ(fog.visibility(100.0f), 1.0f);
  // (500 - 425) / (500 - 350) = 0.5.
  EXPECT_FLOAT_EQ(fog.visibility(425.0f), 0.5f);
  EXPECT_FLOAT_EQ(fog.visibility(600.0f), 0.0f);
  const glm::vec4 background{0.1f, 0.2f, 0.3f, 1.0f};
  EXPECT_EQ(fog.colourOver(background), glm::vec3(background));
  fog.colour = {0.5f, 0.0f, 0.0f, 1.0f};
  EXPECT_EQ(fog.colourOver(background), glm::vec3(0.5f, 0.0f, 0.0f));
  const glm::vec3 glow = fog.glowColour(glm::vec3(0.01f, 0.015f, 0.05f));
  EXPECT_GT(glow.b, 0.3f) << "even a dark fog glows down the tunnel";
  EXPECT_GT(glow.b, glow.r);
  // A glow that is set replaces the derived one, so black gives none however bright the fog is.
  fog.glow = {0, 0, 0, 1};
  EXPECT_EQ(fog.glowColour(glm::vec3(0.5f)), glm::vec3(0.0f));
  // At 600 the fog hid everything a moment ago; switched off, it hides nothing at any distance.
  fog.enabled = false;
  EXPECT_FLOAT_EQ(fog.visibility(600.0f), 1.0f);
}

TEST(ShaderGlobals, StoresFloatsAndVectorsByName) {
  ShaderGlobals g;
  EXPECT_FLOAT_EQ(g.getFloat("_BendFreq", 1.0f), 1.0f);
  g.setFloat("_Bend", 10.0f);
  g.setVector("_CameraOffset", {1, 2, 3, 0});
  // Overwrites the 10. A stored zero still counts as set, which has() confirms below.
  g.setFloat("_Bend", 0.0f);
  EXPECT_FLOAT_EQ(g.getFloat("_Bend"), 0.0f);
  EXPECT_EQ(g.getVector("_CameraOffset"), glm::vec4(1, 2, 3, 0));
  EXPECT_TRUE(g.has("_Bend"));
  EXPECT_FALSE(g.has("_ZOffset"));
}

TEST(TunnelBend, MatchesTheLevelBendAtKnownDistances) {
  struct Case {
    float z;
    glm::vec3 expected;
  };
  // Expected values are rounded to three decimals, hence the wider tolerance of 2e-3 in the loop.
  const Case cases[] = {{0, {10, 0, 0}},
                        {100, {10.263f, 0.069f, 0}},
                        {500, {11.239f, 1.436f, 0}},
                        {1000, {12.961f, 2.723f, 0}},
                        {5000, {21.256f, 11.150f, 0}}};
  for (const Case& c : cases) expectNear(tunnelBend(10.0f, 0.1f, 0.0f, c.z), c.expected, 2e-3f);
  // Only the absolute distance counts.
  expectNear(tunnelBend(10.0f, 0.1f, 400.0f, 100.0f), tunnelBend(10.0f, 0.1f, 0.0f, 500.0f));
  // With a first argument of zero there is no bend at any distance.
  expectNear(tunnelBend(0.0f, 0.1f, 30.0f, 100.0f), {0, 0, 0});
}

TEST(Camera, ViewLooksAlongForwardAndCullsBehind) {
  engine::Scene scene;
  engine::Node* n = scene.createNode("Main Camera");
  auto* cam = n->addComponent<Camera>();
  n->setPosition({0, 2, -5});
  // The world looks along +z and a GL camera along -z: from z = -5 the point at 10 is 15 ahead, so
  // it lands at -15. Only z may flip, or the picture would be mirrored.
  const glm::vec4 ahead = cam->viewMatrix() * glm::vec4(0, 2, 10, 1);
  EXPECT_NEAR(ahead.x, 0.0f, 1e-4f);
  EXPECT_NEAR(ahead.z, -15.0f, 1e-4f);  // in front of a GL camera
  const glm::vec4 right = cam->viewMatrix() * glm::vec4(1, 2, 10, 1);
  EXPECT_GT(right.x, 0.0f);  // +x stays on the right

  // Built from projection times view, the planes are in world space and take world bounds
  // directly. The 9:16 aspect makes the view narrow sideways.
  const Frustum f(cam->projectionMatrix(9.0f / 16.0f) * cam->viewMatrix());
  EXPECT_TRUE(f.intersects({{0, 2, 50}, {1, 1, 1}}));
  EXPECT_FALSE(f.intersects({{0, 2, -20}, {1, 1, 1}}));     // behind
  EXPECT_FALSE(f.intersects({{0, 2, 2000}, {1, 1, 1}}));    // past the far plane
  EXPECT_FALSE(f.intersects({{80, 2, 20}, {1, 1, 1}}));     // off to the side
  // The centre is the same as in the line above, but a half width of 75 stretches the box from x =
  // 5 to 155. This is why enlarged bounds keep a mesh from being culled.
  EXPECT_TRUE(f.intersects({{80, 2, 20}, {75, 1, 1}}));     // enlarged into view
  EXPECT_EQ(Camera::main(scene), cam);
}

}  // namespace
