// The renderers in this process, on a real GL context in an Xvfb window: the tunnel shader's bend
// against the CPU's, the fallback shader, culling and batching, particles, and the UI pass.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "picture.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/render/fog_settings.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/primitives.h"
#include "platform/render/shader_globals.h"
#include "platform/render/trail_renderer.h"
#include "platform/render/gl/draw_order.h"
#include "platform/render/gl/gpu_cache.h"
#include "platform/render/gl/scene_renderer.h"
#include "platform/render/gl/screenshot.h"
#include "platform/render/gl/shader_library.h"
#include "platform/render/gl/sky_window.h"
#include "platform/render/gl_ui/ui_renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/window/window.h"
#include "xvfb.h"

namespace {

using namespace engine::render;
constexpr int kSize = 256;

// One Xvfb and one window for every test here.
struct GlContext {
  std::unique_ptr<Xvfb> xvfb;
  std::unique_ptr<engine::window::Window> window;
  std::string error;
  GlContext() {
    engine::log::init(true);
    xvfb = std::make_unique<Xvfb>("640x640x24");
    if (!xvfb->ok()) {
      error = "Xvfb could not start";
      return;
    }
    setenv("DISPLAY", xvfb->display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    engine::window::WindowConfig config;
    config.width = kSize;
    config.height = kSize;
    config.resizable = false;
    config.vsync = false;
    window = engine::window::Window::open(config, error);
  }
  static GlContext& get() {
    static GlContext context;
    return context;
  }
};

class GlRender : public ::testing::Test {
 protected:
  void SetUp() override {
    GlContext& gl = GlContext::get();
    if (!gl.window) GTEST_SKIP() << "no GL window under Xvfb: " << gl.error;
    desktop = gl.window->flavour() == engine::window::GlFlavour::DesktopCore;
    scene.provide<ShaderGlobals>(&globals);
    scene.provide<FogSettings>(&fog);
    cameraNode = scene.createNode("Main Camera");
    camera = cameraNode->addComponent<Camera>();
    camera->fieldOfView = 60.0f;
  }

  engine::Node* add(const std::string& name, std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material,
                    glm::vec3 position) {
    engine::Node* n = scene.createNode(name);
    n->setPosition(position);
    n->addComponent<MeshRenderer>(std::move(mesh), std::move(material));
    return n;
  }

  // UI pieces on a canvas: a stretched image of one colour (insets as RectTransform::stretch
  // takes them; none: the whole canvas), and white text over the whole canvas.
  engine::Node* canvas() {
    engine::Node* n = scene.createNode("Canvas");
    engine::ui::addCanvas(*n);
    return n;
  }
  engine::ui::Image* image(engine::Node* parent, const std::string& name, glm::vec4 colour,
                           std::array<float, 4> insets = {0, 0, 0, 0}) {
    engine::Node* n = scene.createNode(name, parent);
    n->addComponent<engine::ui::RectTransform>()->stretch(insets[0], insets[1], insets[2], insets[3]);
    auto* i = n->addComponent<engine::ui::Image>();
    i->color = colour;
    return i;
  }
  engine::ui::Text* label(engine::Node* parent, const std::string& words) {
    engine::Node* n = scene.createNode("Label", parent);
    n->addComponent<engine::ui::RectTransform>()->stretch();
    auto* text = n->addComponent<engine::ui::Text>();
    text->setText(words);
    text->fontSize = 200;
    text->color = {1, 1, 1, 1};
    return text;
  }

  Picture draw(gl::SceneRenderer& renderer) {
    scene.frame(1.0f / 60.0f);
    renderer.render(scene, {kSize, kSize});
    gl::Image img = gl::readFramebuffer({kSize, kSize});
    GlContext::get().window->swap();
    return {img.width, img.height, std::move(img.rgba)};
  }

  // Where the camera shows a world point, in pixels from the top left.
  glm::vec2 project(glm::vec3 world) const {
    const glm::vec4 clip = camera->projectionMatrix(1.0f) * camera->viewMatrix() * glm::vec4(world, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {(ndc.x + 1.0f) * 0.5f * kSize, (1.0f - ndc.y) * 0.5f * kSize};
  }

  // Centre of the pixels brighter than `threshold`, and how many there are.
  static glm::vec2 brightCentre(const Picture& p, float threshold, long& count) {
    glm::dvec2 sum(0.0);
    count = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (p.luma(x, y) >= threshold) {
          sum += glm::dvec2(x + 0.5, y + 0.5);
          ++count;
        }
    return count ? glm::vec2(sum / static_cast<double>(count)) : glm::vec2(-1.0f);
  }

  bool desktop = false;
  engine::Scene scene;
  ShaderGlobals globals;
  FogSettings fog;
  engine::Node* cameraNode = nullptr;
  Camera* camera = nullptr;
};

std::shared_ptr<Material> glowing(ShaderKind kind, bool bend) {
  auto m = std::make_shared<Material>(kind);
  m->emission = glm::vec3(1.0f);
  m->bend = bend;
  m->doubleSided = true;
  return m;
}

TEST_F(GlRender, TunnelMaterialsBendVerticesExactlyAsTheLevelDoes) {
  gl::ShaderLibrary shaders(desktop);
  gl::SceneRenderer renderer(shaders);
  const float bend = 30.0f, freq = 0.1f, zOffset = 2500.0f, z = 80.0f;
  const glm::vec3 cameraOffset = tunnelBend(bend, freq, zOffset, 0.0f);
  globals.setFloat(globals::kBend, bend);
  globals.setFloat(globals::kBendFreq, freq);
  globals.setFloat(globals::kZOffset, zOffset);
  globals.setVector(globals::kCameraOffset, glm::vec4(cameraOffset, 0.0f));
  const glm::vec3 expected = glm::vec3(0, 0, z) + tunnelBend(bend, freq, zOffset, z) - cameraOffset;
  ASSERT_GT(glm::length(glm::vec2(expected)), 3.0f) << "the case must move the marker visibly";

  struct Case {
    ShaderKind kind;
    bool bend;
    glm::vec3 where;
  };
  for (const Case& c : {Case{ShaderKind::Tunnel, false, expected}, Case{ShaderKind::Unlit, true, expected},
                        Case{ShaderKind::Lit, true, expected}, Case{ShaderKind::Unlit, false, {0, 0, z}}}) {
    engine::Node* marker = add("Marker", makeQuad({2.0f, 2.0f}), glowing(c.kind, c.bend), {0, 0, z});
    marker->getComponent<MeshRenderer>()->alwaysVisible = true;
    const Picture p = draw(renderer);
    long count = 0;
    const glm::vec2 centre = brightCentre(p, 0.5f, count);
    const glm::vec2 want = project(c.where);
    EXPECT_GT(count, 4) << "shader " << static_cast<int>(c.kind);
    EXPECT_NEAR(centre.x, want.x, 1.0f) << "shader " << static_cast<int>(c.kind);
    EXPECT_NEAR(centre.y, want.y, 1.0f) << "shader " << static_cast<int>(c.kind);
    scene.destroy(marker);
  }
}

TEST_F(GlRender, EveryBuiltInShaderCompilesAndLinks) {
  engine::log::clearCaptured();
  gl::ShaderLibrary shaders(desktop);
  for (std::size_t i = 0; i < gl::ShaderLibrary::kKinds; ++i)
    EXPECT_FALSE(shaders.usesFallback(static_cast<ShaderKind>(i))) << gl::shaderSource(static_cast<ShaderKind>(i)).name;
  for (const auto& line : engine::log::recent()) EXPECT_NE(line.level, engine::log::Level::Error) << line.text;
}

// What a software renderer keys its triangle set-up code on, read from a fragment stage's source:
// its inputs' components (interpolated and flat), whether they are all high precision, whether it
// reads gl_FragCoord and whether it branches.
struct FragmentInputs {
  int smooth = 0, flat = 0;
  bool highp = true, fragCoord = false, branches = false;
  bool operator==(const FragmentInputs&) const = default;
};

FragmentInputs fragmentInputs(std::string_view source) {
  FragmentInputs f;
  const bool highpDefault = source.find("precision highp float;") != std::string_view::npos;
  std::size_t at = 0;
  while ((at = source.find('\n', at)) != std::string_view::npos) {
    const std::string_view line = source.substr(at + 1, source.find('\n', at + 1) - at - 1);
    ++at;
    const bool flat = line.rfind("flat in ", 0) == 0;
    if (!flat && line.rfind("in ", 0) != 0) continue;
    const bool highp = line.find("highp ") != std::string_view::npos || (highpDefault && line.find("mediump ") == std::string_view::npos);
    f.highp = f.highp && highp;
    const int n = line.find("vec4") != std::string_view::npos ? 4 : line.find("vec3") != std::string_view::npos ? 3
                  : line.find("vec2") != std::string_view::npos ? 2 : 1;
    (flat ? f.flat : f.smooth) += n;
  }
  f.fragCoord = source.find("gl_FragCoord") != std::string_view::npos;
  const std::size_t body = source.find("void main()");
  f.branches = source.find("if (", body) != std::string_view::npos || source.find(" ? ", body) != std::string_view::npos;
  return f;
}

// Every set costs the software renderer about 4 ms of the launch's first full frame; a new input
// on one program (or a padding input dropped) splits its set.
TEST(ShaderSources, TheMenusProgramsShareFourSetsOfFragmentInputs) {
  const auto of = [](const gl::ShaderSource& s) { return fragmentInputs(s.fragment); };
  EXPECT_EQ(of(gl::shaderSource(ShaderKind::Ball)), of(gl::shaderSource(ShaderKind::Lit)));
  const FragmentInputs ui = of(gl::uiShaderSource());
  EXPECT_EQ(ui, (FragmentInputs{10, 8, true, false, true}));
  EXPECT_EQ(of(gl::particleShaderSource()), ui);
  const FragmentInputs tunnel = of(gl::shaderSource(ShaderKind::Tunnel));
  EXPECT_EQ(tunnel, (FragmentInputs{11, 0, true, true, false}));
  for (const gl::ShaderSource& s : {gl::shaderSource(ShaderKind::Unlit), gl::texturedTunnelShaderSource()})
    EXPECT_EQ(of(s), tunnel) << s.name;
  // The sky is not padded (it covers much of the screen at times); its stars read as many inputs.
  EXPECT_EQ(of(gl::skyShaderSource()).smooth, 3);
  EXPECT_EQ(of(gl::starShaderSource()).smooth, 3);
  // Each padded stage reads its padding through the uniform that is never set.
  for (const gl::ShaderSource& s : {gl::shaderSource(ShaderKind::Unlit), gl::particleShaderSource()})
    EXPECT_NE(s.fragment.find("uPad * "), std::string_view::npos) << s.name;
}

TEST_F(GlRender, ProgramsAreBuiltWhenFirstAskedForAndTheRestOneAtATime) {
  std::vector<ShaderKind> compiled;
  gl::ShaderLibrary shaders(desktop, [&](ShaderKind kind) {
    compiled.push_back(kind);
    return gl::shaderSource(kind);
  });
  EXPECT_TRUE(compiled.empty()) << "nothing is compiled before it is drawn";
  const GLuint ui = shaders.program(ShaderKind::UI).id();
  EXPECT_EQ(shaders.program(ShaderKind::UI).id(), ui);
  EXPECT_EQ(compiled, std::vector<ShaderKind>{ShaderKind::UI}) << "once only";
  EXPECT_FALSE(shaders.built(ShaderKind::Tunnel));
  (void)shaders.program(ShaderKind::Lit);
  // The rest, one per call, in the kinds' order, skipping what was built.
  std::size_t calls = 0;
  while (shaders.buildNext()) {
    ++calls;
    EXPECT_EQ(compiled.size(), 2 + calls) << "one program a call";
  }
  EXPECT_EQ(calls, gl::ShaderLibrary::kKinds - 2);
  EXPECT_EQ(compiled, (std::vector<ShaderKind>{ShaderKind::UI, ShaderKind::Lit, ShaderKind::Unlit, ShaderKind::Tunnel,
                                               ShaderKind::Ball, ShaderKind::Particle}));
  for (std::size_t i = 0; i < gl::ShaderLibrary::kKinds; ++i) EXPECT_TRUE(shaders.built(static_cast<ShaderKind>(i)));
  EXPECT_FALSE(shaders.buildNext()) << "nothing is left";
  EXPECT_EQ(compiled.size(), gl::ShaderLibrary::kKinds);
  EXPECT_EQ(shaders.program(ShaderKind::UI).id(), ui);
}

TEST_F(GlRender, ABrokenShaderIsLoggedWithItsInfoLogAndDrawnWithThePlainOne) {
  engine::log::clearCaptured();
  gl::ShaderLibrary shaders(desktop, [](ShaderKind kind) {
    gl::ShaderSource s = gl::shaderSource(kind);
    if (kind == ShaderKind::Tunnel) s.fragment = "#version 300 es\nthis is not a shader;\n";
    return s;
  });
  EXPECT_TRUE(shaders.usesFallback(ShaderKind::Tunnel));
  EXPECT_FALSE(shaders.usesFallback(ShaderKind::Unlit));
  bool logged = false;
  for (const auto& line : engine::log::recent())
    logged |= line.level == engine::log::Level::Error && line.text.find("tunnel") != std::string::npos &&
              line.text.find("fragment shader:") != std::string::npos && line.text.size() > 60;
  EXPECT_TRUE(logged) << "the error names the shader and carries the compiler's log";

  gl::SceneRenderer renderer(shaders);
  auto m = glowing(ShaderKind::Tunnel, false);
  add("Wall", makeQuad({4.0f, 4.0f}), m, {0, 0, 10});
  const Picture p = draw(renderer);
  EXPECT_GT(p.brightShare(p.whole(), 0.9f), 0.05) << "the plain shader still draws the texture × colour";

  // It reads a grid tile, whose pixels are painted again for the upload and then released.
  engine::log::clearCaptured();
  m->mainTexture = makeGridTexture("Grid", {.size = 64, .lines = 2, .lineWidth = 0.1f, .fill = {0.0f, 0.0f, 0.0f, 1.0f}});
  const Picture tile = draw(renderer);
  const double lit = tile.brightShare(tile.whole(), 0.5f);
  EXPECT_GT(lit, 0.005) << "the grid's lines are drawn";
  EXPECT_LT(lit, 0.7 * p.brightShare(p.whole(), 0.5f)) << "between dark cells, not a white stand-in";
  EXPECT_EQ(m->mainTexture->heldPixelBytes(), 0u);
  for (const auto& line : engine::log::recent()) EXPECT_EQ(line.text.find("no pixels left"), std::string::npos) << line.text;
}

// The tunnel works its grid out from the tile's style: near, it draws what the painted tile shows;
// as a pixel covers more cells it blurs as the tile's mip chain does, down to the tile's mean
// colour, without the moire a sharp grid would make.
TEST_F(GlRender, TheTunnelsWorkedOutGridMatchesItsPaintedTileAtEveryDistance) {
  gl::ShaderLibrary shaders(desktop);
  gl::SceneRenderer renderer(shaders);
  const GridStyle style{.size = 256, .lines = 4, .glow = {0.2f, 0.55f, 1.0f, 1.0f}, .fill = {0.03f, 0.04f, 0.09f, 1.0f}};
  std::shared_ptr<Texture> grid = makeGridTexture("Grid", style);
  ASSERT_TRUE(grid->grid.has_value());
  // The same pixels without the style: the tunnel reads them.
  auto painted = std::make_shared<Texture>("Painted", grid->width(), grid->height(), grid->pixels());
  grid->releasePixels();
  auto material = std::make_shared<Material>(ShaderKind::Tunnel);
  material->colour = {0.0f, 0.0f, 0.0f, 1.0f};
  material->emission = glm::vec3(0.7f);
  material->doubleSided = true;
  engine::Node* wall = add("Wall", makeQuad({11.0f, 11.0f}), material, {0, 0, 10});
  wall->getComponent<MeshRenderer>()->alwaysVisible = true;

  struct Case {
    float tiles;        // across the wall
    double meanDiff;    // per component, of 255
    double lumaDiff;    // of the whole picture's mean
    double deviation;   // at most, of the worked-out picture's luma beyond the read one's (0: not checked)
  };
  for (const Case& c : {Case{1.0f, 3.0, 0.01, 0.0}, Case{12.0f, 8.0, 0.03, 0.0}, Case{120.0f, 4.0, 0.02, 0.005}}) {
    material->textureScale = glm::vec2(c.tiles);
    material->mainTexture = grid;
    const Picture worked = draw(renderer);
    material->mainTexture = painted;
    const Picture read = draw(renderer);
    double diff = 0.0;
    for (std::size_t i = 0; i < worked.rgba.size(); ++i)
      if (i % 4 != 3) diff += std::abs(int{worked.rgba[i]} - int{read.rgba[i]});
    diff /= static_cast<double>(worked.rgba.size() / 4 * 3);
    double lumaWorked = 0.0, lumaRead = 0.0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) lumaWorked += worked.luma(x, y), lumaRead += read.luma(x, y);
    lumaWorked /= kSize * kSize;
    lumaRead /= kSize * kSize;
    EXPECT_LT(diff, c.meanDiff) << c.tiles << " tiles";
    EXPECT_NEAR(lumaWorked, lumaRead, c.lumaDiff) << c.tiles << " tiles";
    EXPECT_GT(lumaWorked, 0.05) << c.tiles << " tiles: the wall is drawn";
    // The light across the wall varies alike in both; moire would add to the worked-out one's.
    if (c.deviation > 0.0) {
      EXPECT_LT(worked.lumaDeviation(worked.whole()), read.lumaDeviation(read.whole()) + c.deviation) << c.tiles << " tiles";
    }
  }
  EXPECT_EQ(grid->heldPixelBytes(), 0u) << "the worked-out grid never reads its tile";
}

// A floor running away from the eye shows every footprint at once, slanted more the further it
// goes: there too the worked-out grid follows its painted tile, row by row from near to far.
TEST_F(GlRender, TheTunnelsWorkedOutGridMatchesItsPaintedTileAlongARecedingFloor) {
  gl::ShaderLibrary shaders(desktop);
  gl::SceneRenderer renderer(shaders);
  const GridStyle style{.size = 256, .lines = 4, .glow = {0.2f, 0.55f, 1.0f, 1.0f}, .fill = {0.03f, 0.04f, 0.09f, 1.0f}};
  std::shared_ptr<Texture> grid = makeGridTexture("Grid", style);
  auto painted = std::make_shared<Texture>("Painted", grid->width(), grid->height(), grid->pixels());
  grid->releasePixels();
  auto material = std::make_shared<Material>(ShaderKind::Tunnel);
  material->colour = {0.0f, 0.0f, 0.0f, 1.0f};
  material->emission = glm::vec3(0.7f);
  material->doubleSided = true;
  material->textureScale = {4.0f, 60.0f};
  // 11 m by 200 m in strips of 4 m by 1.4 m, as fine as the tunnel's facets, its uv once over it.
  const int across = 8, along = 50;
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  for (int j = 0; j <= along; ++j)
    for (int i = 0; i <= across; ++i) {
      const glm::vec2 uv(static_cast<float>(i) / across, static_cast<float>(j) / along);
      vertices.push_back({{11.0f * (uv.x - 0.5f), -1.0f, 200.0f * uv.y}, {0, 1, 0}, uv});
    }
  for (std::uint32_t j = 0; j < along; ++j)
    for (std::uint32_t i = 0; i < across; ++i) {
      const std::uint32_t a = j * (across + 1) + i, b = a + 1, c = a + across + 1, d = c + 1;
      indices.insert(indices.end(), {a, c, b, b, c, d});
    }
  auto mesh = std::make_shared<Mesh>("Floor");
  mesh->setGeometry(std::move(vertices), std::move(indices));
  add("Floor", mesh, material, {0, 0, 0})->getComponent<MeshRenderer>()->alwaysVisible = true;
  material->mainTexture = grid;
  const Picture worked = draw(renderer);
  material->mainTexture = painted;
  const Picture read = draw(renderer);
  // Bands of rows from the bottom (near) up to the horizon: sharp near, blurred and slanted far.
  int bands = 0;
  for (int y0 = kSize - 16; y0 >= kSize / 2 + 8; y0 -= 16, ++bands) {
    double diff = 0.0, lumaWorked = 0.0, lumaRead = 0.0;
    for (int y = y0; y < y0 + 16; ++y)
      for (int x = 0; x < kSize; ++x) {
        for (int c = 0; c < 3; ++c) diff += std::abs(worked.at(x, y, c) - read.at(x, y, c));
        lumaWorked += worked.luma(x, y);
        lumaRead += read.luma(x, y);
      }
    const double n = 16.0 * kSize;
    EXPECT_LT(diff / (3.0 * n) * 255.0, 10.0) << "rows from " << y0;
    EXPECT_NEAR(lumaWorked / n, lumaRead / n, 0.03) << "rows from " << y0;
    EXPECT_GT(lumaWorked / n, 0.05) << "rows from " << y0 << ": the floor is drawn";
  }
  EXPECT_EQ(bands, 7);
}

TEST_F(GlRender, CullsByWorldBoundsAndBatchesByMaterial) {
  gl::ShaderLibrary shaders(desktop);
  gl::SceneRenderer renderer(shaders);
  auto red = std::make_shared<Material>(ShaderKind::Lit);
  red->colour = {1, 0, 0, 1};
  auto blue = std::make_shared<Material>(ShaderKind::Lit);
  blue->colour = {0, 0, 1, 1};
  auto box = makeBox({1, 1, 1});
  // About as far as the enlarged box below, so every draw falls in one band of distance.
  for (int i = 0; i < 6; ++i) add("Box", box, i % 2 ? red : blue, {-3.0f + 1.2f * i, 0, 44});
  add("Aside", box, red, {200, 0, 20});
  // Far to the side, but its bounds were enlarged the way tunnel templates are.
  engine::Node* enlarged = add("Enlarged", std::make_shared<Mesh>(*box), red, {40, 0, 20});
  Bounds b = enlarged->getComponent<MeshRenderer>()->sharedMesh()->bounds();
  b.expand(2.0f * 40.0f);
  enlarged->getComponent<MeshRenderer>()->sharedMesh()->setBounds(b);

  draw(renderer);
  const gl::FrameStats& s = renderer.stats();
  EXPECT_EQ(s.culled, 1);
  EXPECT_EQ(s.drawCalls, 7);
  EXPECT_EQ(s.triangles, 7 * 12);
  EXPECT_EQ(s.materialSwitches, 2) << "draws at one distance are grouped by material";
  EXPECT_EQ(s.programSwitches, 1);
}

// The list is chosen by the mesh's nearest point, each coarse one from its own distance.
TEST_F(GlRender, AMeshIsDrawnWithTheCoarsestListItsNearestPointHasReached) {
  gl::ShaderLibrary shaders(desktop);
  gl::SceneRenderer renderer(shaders);
  camera->farClip = 1000.0f;
  auto coarse = [] {
    auto box = makeBox({2, 2, 2});
    const auto& all = box->indices();
    box->setCoarseLists({{{all.begin(), all.begin() + 12}, 100.0f}, {{all.begin(), all.begin() + 6}, 200.0f}});
    return box;
  };
  // Its centre is past the first distance but its near face is not: still the full list.
  add("Straddling", coarse(), glowing(ShaderKind::Unlit, false), {0, 0, 100.5f});
  add("Middle", coarse(), glowing(ShaderKind::Unlit, false), {0, 0, 150});
  add("Far", coarse(), glowing(ShaderKind::Unlit, false), {0, 0, 300});
  draw(renderer);
  EXPECT_EQ(renderer.stats().drawCalls, 3);
  EXPECT_EQ(renderer.stats().triangles, 12 + 4 + 2);
}

TEST_F(GlRender, BentMeshesAreCulledWhereTheBendPutsThem) {
  gl::ShaderLibrary shaders(desktop);
  gl::SceneRenderer renderer(shaders);
  // A strong bend: 200 m ahead the tunnel has moved far to the side of the straight line.
  const float bend = 80.0f, freq = 1.0f, zOffset = 300.0f;
  const glm::vec3 cameraOffset = tunnelBend(bend, freq, zOffset, 0.0f);
  globals.setFloat(globals::kBend, bend);
  globals.setFloat(globals::kBendFreq, freq);
  globals.setFloat(globals::kZOffset, zOffset);
  globals.setVector(globals::kCameraOffset, glm::vec4(cameraOffset, 0.0f));
  const glm::vec3 shift = tunnelBend(bend, freq, zOffset, 200.0f) - cameraOffset;
  ASSERT_GT(glm::length(glm::vec2(shift)), 130.0f) << "beyond the view's half width at that distance";
  camera->farClip = 1000.0f;
  auto bent = glowing(ShaderKind::Unlit, true);
  // On the straight line, but bent out of view; and off the line, bent into it.
  add("BentAway", makeBox({2, 2, 2}), bent, {0, 0, 200});
  add("BentIn", makeBox({2, 2, 2}), bent, glm::vec3(-shift.x, -shift.y, 200.0f));
  const Picture p = draw(renderer);
  EXPECT_EQ(renderer.stats().culled, 1);
  EXPECT_EQ(renderer.stats().drawCalls, 1);
  long count = 0;
  const glm::vec2 centre = brightCentre(p, 0.5f, count);
  EXPECT_GT(count, 0) << "the box bent into view is drawn";
  EXPECT_NEAR(centre.x, kSize / 2.0f, 2.0f);
}

TEST_F(GlRender, DrawsLiveParticlesAsCameraFacingQuads) {
  gl::ShaderLibrary shaders(desktop);
  gl::SceneRenderer renderer(shaders);
  engine::Node* n = scene.createNode("Sparks");
  n->setPosition({0, 0, 10});
  auto* ps = n->addComponent<ParticleSystem>();
  ps->emissionRate = 0.0f;
  ps->startSpeed = {0.0f, 0.0f};
  ps->startSize = {1.5f, 1.5f};
  ps->startLifetime = {100.0f, 100.0f};
  ps->fadeIn = 0.0f;
  ps->shape.radius = 3.0f;
  scene.start();
  ps->emit(40);
  const Picture p = draw(renderer);
  EXPECT_EQ(renderer.stats().particles, 40);
  EXPECT_GT(p.brightShare(p.whole(), 0.3f), 0.01);
  // Seen edge-on a flat quad would vanish; a camera-facing one looks the same from the side.
  cameraNode->setPosition({10, 0, 10});
  cameraNode->setLocalEulerAngles({0, -90, 0});
  const Picture side = draw(renderer);
  EXPECT_GT(side.brightShare(side.whole(), 0.3f), 0.01);
}

TEST_F(GlRender, ATrailIsAStripInItsColourFromTheNodeBackAlongItsPathFadingTowardsTheTail) {
  gl::ShaderLibrary shaders(desktop);
  gl::SceneRenderer renderer(shaders);
  engine::Node* n = scene.createNode("Comet");
  auto* trail = n->addComponent<TrailRenderer>();
  trail->colour = {1.0f, 0.2f, 0.1f, 1.0f};
  trail->width = 0.8f;
  trail->lifetime = 0.6f;
  trail->maxLength = 0.0f;
  scene.start();
  // Across the view from left to right, 10 m ahead.
  for (int i = 0; i <= 30; ++i) {
    n->setPosition({-3.0f + 0.2f * static_cast<float>(i), 0.0f, 10.0f});
    scene.frame(1.0f / 60.0f);
  }
  const Picture p = draw(renderer);
  EXPECT_EQ(renderer.stats().triangles % 2, 0);
  EXPECT_GE(renderer.stats().triangles, 2 * 20) << "a quad per segment";
  // Red along the path, nothing above or below it, and fading towards the tail.
  const glm::vec2 head = project({3.0f, 0.0f, 10.0f}), middle = project({0.0f, 0.0f, 10.0f}),
                  tail = project({-2.9f, 0.0f, 10.0f});
  auto red = [&](glm::vec2 at) { return p.at(static_cast<int>(at.x) - 2, static_cast<int>(at.y), 0); };
  EXPECT_GT(red(head), 0.5f);
  EXPECT_GT(red(middle), 0.1f);
  EXPECT_GT(red(head), red(middle));
  EXPECT_GT(red(middle), red(tail));
  EXPECT_LT(p.at(static_cast<int>(middle.x), static_cast<int>(middle.y) - 40, 0), 0.05f);
  EXPECT_LT(p.at(static_cast<int>(middle.x), static_cast<int>(middle.y), 1), 0.5f) << "the trail's own colour";
}

TEST_F(GlRender, ABallGlowsAroundItsEdgeInItsGlowColourAndNeverDarkensWhatIsBehind) {
  gl::ShaderLibrary shaders(desktop);
  gl::SceneRenderer renderer(shaders);
  auto wall = std::make_shared<Material>(ShaderKind::Unlit);
  wall->colour = {0.3f, 0.3f, 0.3f, 1.0f};
  add("Wall", makeQuad({40.0f, 40.0f}), wall, {0, 0, 20});
  const Picture before = draw(renderer);
  auto ballMaterial = std::make_shared<Material>(ShaderKind::Ball);
  add("Ball", makeSphere(1.0f), ballMaterial, {0, 0, 10});
  const Picture p = draw(renderer);
  long darker = 0, brighter = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      darker += p.luma(x, y) < before.luma(x, y) - 0.02f;
      brighter += p.luma(x, y) > before.luma(x, y) + 0.02f;
    }
  EXPECT_EQ(darker, 0);
  // Just outside the silhouette (radius about 22 px here) the glow shows.
  const float r = glm::length(project({1, 0, 10}) - project({0, 0, 10}));
  const int edge = static_cast<int>(kSize / 2 + r * 1.25f);
  EXPECT_GT(p.luma(edge, kSize / 2), before.luma(edge, kSize / 2) + 0.03f);
  EXPECT_GT(brighter, 0);

  // A glow of its own colour, whatever the ball's.
  ballMaterial->haloColour = {0.0f, 1.0f, 0.2f, 1.0f};
  const Picture green = draw(renderer);
  const float added[3] = {green.at(edge, kSize / 2, 0) - before.at(edge, kSize / 2, 0),
                          green.at(edge, kSize / 2, 1) - before.at(edge, kSize / 2, 1),
                          green.at(edge, kSize / 2, 2) - before.at(edge, kSize / 2, 2)};
  EXPECT_GT(added[1], 0.03f);
  EXPECT_LT(added[0], 0.25f * added[1]);
  EXPECT_LT(added[2], 0.5f * added[1]);
}

// A fine black-and-white checker far away is minified: with every mipmap level there, it reads as
// even grey; a missing level would sample black, a missing chain would shimmer.
TEST_F(GlRender, MinifiedTrilinearTexturesSampleTheirMipmaps) {
  gl::ShaderLibrary shaders(desktop);
  gl::SceneRenderer renderer(shaders);
  auto checker = std::make_shared<Texture>("Checker", 64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) checker->setPixel(x, y, ((x + y) % 2) ? glm::vec4(1.0f) : glm::vec4(0, 0, 0, 1));
  checker->markChanged();
  checker->filter = TextureFilter::Trilinear;
  auto material = std::make_shared<Material>(ShaderKind::Unlit);
  material->mainTexture = checker;
  add("Far", makeQuad({4.0f, 4.0f}), material, {0, 0, 40});  // about 18 px across: 64 texels minified
  const Picture p = draw(renderer);
  const int c = kSize / 2;
  for (const auto& [dx, dy] : {std::pair{0, 0}, {-4, 3}, {5, -2}}) {
    // An sRGB-free mean of black and white.
    EXPECT_NEAR(p.luma(c + dx, c + dy), 0.5f, 0.08f) << dx << "," << dy;
  }
}

// Once uploaded, a texture the cache can watch keeps no CPU copy, and its GL copy stays (and keeps
// drawing) for as long as the texture lives; textures it cannot watch, or marked to keep their
// pixels, keep them.
TEST_F(GlRender, UploadedTexturesLeaveTheirPixelsToTheGlWhileTheyLive) {
  gl::GpuCache cache;
  auto scenePicture = makeSolidTexture("Scene", glm::vec4(1, 0, 0, 1));
  auto uiPicture = makeSolidTexture("Ui", glm::vec4(0, 1, 0, 1));
  auto edited = makeSolidTexture("Edited", glm::vec4(0, 0, 1, 1));
  edited->keepPixels = true;
  Texture unowned("Unowned", 4, 4);
  const GLuint ui = cache.texture(static_cast<const Texture*>(uiPicture.get()));
  cache.texture(scenePicture);
  cache.texture(edited);
  cache.texture(&unowned);
  EXPECT_FALSE(scenePicture->hasPixels());
  EXPECT_FALSE(uiPicture->hasPixels());
  EXPECT_EQ(scenePicture->pixel(1, 1), glm::vec4(0.0f));
  EXPECT_TRUE(edited->hasPixels());
  EXPECT_TRUE(unowned.hasPixels());
  // Unused for two collections: only the one the cache cannot watch goes (it can upload again).
  cache.collect();
  cache.collect();
  EXPECT_EQ(cache.textureCount(), 3u);
  EXPECT_EQ(cache.texture(static_cast<const Texture*>(uiPicture.get())), ui);
  uiPicture.reset();
  edited.reset();
  cache.collect();
  EXPECT_EQ(cache.textureCount(), 1u);

  // The released picture still draws from the GL's copy, frame after frame.
  gl::ShaderLibrary shaders(desktop);
  gl::SceneRenderer renderer(shaders);
  auto red = makeSolidTexture("Red", glm::vec4(1, 0, 0, 1));
  red->filter = TextureFilter::Nearest;
  auto material = std::make_shared<Material>(ShaderKind::Unlit);
  material->mainTexture = red;
  add("Quad", makeQuad({4.0f, 4.0f}), material, {0, 0, 3});
  for (int frame = 0; frame < 2; ++frame) {
    const Picture p = draw(renderer);
    EXPECT_FALSE(red->hasPixels());
    EXPECT_GT(p.at(kSize / 2, kSize / 2, 0), 0.8f) << frame;
    EXPECT_LT(p.at(kSize / 2, kSize / 2, 1), 0.2f) << frame;
  }
}

// A drawn mesh leaves its geometry to the GL and goes on drawing from there, frame after frame; a
// tunnel's mesh has its uv tangents made first. A cache given a mesh another has taken says so.
TEST_F(GlRender, DrawnMeshesLeaveTheirGeometryToTheGlAndGoOnDrawing) {
  gl::ShaderLibrary shaders(desktop);
  gl::SceneRenderer renderer(shaders);
  auto plain = glowing(ShaderKind::Unlit, false);
  engine::Node* quad = add("Quad", makeQuad({4.0f, 4.0f}), plain, {0, 0, 6});
  const std::shared_ptr<Mesh> mesh = quad->getComponent<MeshRenderer>()->sharedMesh();
  for (int frame = 0; frame < 2; ++frame) {
    const Picture p = draw(renderer);
    EXPECT_TRUE(mesh->released()) << frame;
    EXPECT_EQ(mesh->vertices().capacity(), 0u);
    EXPECT_GT(p.brightShare(p.whole(), 0.9f), 0.05) << frame;
  }
  EXPECT_EQ(renderer.stats().triangles, 2);

  engine::log::clearCaptured();
  gl::GpuCache other;
  other.mesh(mesh);
  bool warned = false;
  for (const auto& line : engine::log::recent()) warned |= line.text.find("no geometry left") != std::string::npos;
  EXPECT_TRUE(warned);
}

TEST(Mipmaps, EachLevelAveragesTheTwoByTwoItCoversAndOddSizesRepeatTheirEdge) {
  // 3 × 1: texels 0 and 1 average; the odd last one pairs with itself.
  const std::vector<std::uint8_t> row = {0, 10, 20, 255, 100, 110, 120, 255, 7, 7, 7, 7};
  std::vector<std::uint8_t> half;
  gl::downsample(row, 3, 1, half, 1, 1);
  EXPECT_EQ(half, (std::vector<std::uint8_t>{50, 60, 70, 255}));
  const std::vector<std::uint8_t> square = {0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 255, 255, 255, 255};
  gl::downsample(square, 2, 2, half, 1, 1);
  EXPECT_EQ(half, (std::vector<std::uint8_t>{67, 67, 67, 67}));  // (0 + 4 + 8 + 255 + 2) / 4
}

TEST_F(GlRender, UiPanelsHaveRoundedCornersAndTextIsDrawnOnTop) {
  gl::ShaderLibrary shaders(desktop);
  gl::SceneRenderer renderer(shaders);
  gl::UiRenderer ui(shaders, renderer.cache());
  engine::ui::Image* panel = image(canvas(), "Panel", {0.1f, 0.8f, 0.3f, 1.0f}, {60, 300, 60, 300});
  panel->cornerRadius = 120.0f;
  label(&panel->node(), "开始");
  scene.start();
  scene.frame(1.0f / 60.0f);
  renderer.render(scene, {kSize, kSize});
  ui.render(scene, {kSize, kSize});
  gl::Image img = gl::readFramebuffer({kSize, kSize});
  GlContext::get().window->swap();
  const Picture p{img.width, img.height, std::move(img.rgba)};

  // The canvas keeps the 1280-unit reference height in 256 pixels (0.2 px per unit) and widens to
  // 1280 units: the panel spans pixels x 12–244, y 60–196 from the top, corners of 24 px.
  EXPECT_GT(p.countColour(p.whole(), 0.1f, 0.8f, 0.3f, 0.03f), 1000) << "the panel's colour";
  EXPECT_EQ(p.countColour({12, 120, 20, 136}, 0.1f, 0.8f, 0.3f, 0.03f), 8 * 16) << "the straight edge is filled";
  EXPECT_EQ(p.countColour({12, 60, 17, 65}, 0.1f, 0.8f, 0.3f, 0.2f), 0) << "the corner is cut round";
  EXPECT_EQ(p.countColour({0, 0, 256, 56}, 0.1f, 0.8f, 0.3f, 0.2f), 0) << "nothing outside the panel";
  EXPECT_GT(p.countColour(p.whole(), 1.0f, 1.0f, 1.0f, 0.03f), 100) << "the text's colour";
  EXPECT_GE(ui.drawCalls(), 2) << "panel and glyphs sample different textures";
}

// A frame that leaves out what a full-screen cover hides (the launch's first) clears to a flat
// cover's colour: the same picture as the drawn cover, with no program built for it; what lies on
// top of the cover is still drawn.
TEST_F(GlRender, AFlatCoverOverEverythingIsAClearThatNeedsNoProgram) {
  std::vector<ShaderKind> compiled;
  gl::ShaderLibrary shaders(desktop, [&](ShaderKind kind) {
    compiled.push_back(kind);
    return gl::shaderSource(kind);
  });
  gl::SceneRenderer renderer(shaders);
  gl::UiRenderer ui(shaders, renderer.cache());
  engine::Node* canvasNode = canvas();
  image(canvasNode, "Panel", {0.1f, 0.8f, 0.3f, 1.0f}, {60, 300, 60, 300});
  image(canvasNode, "Cover", {0.2f, 0.1f, 0.6f, 1.0f});
  engine::Node* text = &label(canvasNode, "开始")->node();
  text->setActive(false);
  scene.start();
  auto frame = [&](bool hiddenDropped) {
    scene.frame(1.0f / 60.0f);
    ui.render(scene, {kSize, kSize}, hiddenDropped);
    gl::Image img = gl::readFramebuffer({kSize, kSize});
    GlContext::get().window->swap();
    return Picture{img.width, img.height, std::move(img.rgba)};
  };
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const Picture cleared = frame(true);
  EXPECT_EQ(cleared.countColour(cleared.whole(), 0.2f, 0.1f, 0.6f, 0.01f), kSize * kSize);
  EXPECT_EQ(ui.drawCalls(), 0);
  EXPECT_TRUE(compiled.empty()) << "no program for a clear";
  const Picture drawn = frame(false);
  EXPECT_EQ(drawn.rgba, cleared.rgba) << "the drawn cover looks the same";
  EXPECT_EQ(compiled, std::vector<ShaderKind>{ShaderKind::UI});

  text->setActive(true);
  const Picture over = frame(true);
  EXPECT_GT(over.countColour(over.whole(), 1.0f, 1.0f, 1.0f, 0.03f), 100) << "the text over the cover";
  EXPECT_GT(over.countColour(over.whole(), 0.2f, 0.1f, 0.6f, 0.01f), kSize * kSize / 2);
  EXPECT_EQ(over.countColour(over.whole(), 0.1f, 0.8f, 0.3f, 0.2f), 0) << "the hidden panel is left out";
  EXPECT_EQ(ui.drawCalls(), 1) << "the glyphs alone";
}

// A camera in a straight tube 10 m round from z = -10 to 490 at 540×960: the sky can only show
// across the ends, so the window is the far end's picture when looking down the tube, the near
// end's when looking back, and anywhere once the camera is not well inside.
TEST(SkyWindow, OnlyAcrossTheEndsOfATubeTheCameraIsWellInside) {
  const glm::ivec2 viewport(540, 960);
  const glm::mat4 projection = glm::perspective(glm::radians(60.0f), 540.0f / 960.0f, 0.3f, 600.0f);
  const auto view = [](glm::vec3 eye, float forward) {
    return glm::lookAt(eye, eye + glm::vec3(0.0f, 0.0f, forward), glm::vec3(0.0f, 1.0f, 0.0f));
  };
  const auto tubeAround = [](glm::vec3 eye) {
    gl::BentTube t;
    t.nearCentre = {0.0f, 0.0f, -10.0f};
    t.farCentre = {0.0f, 0.0f, 490.0f};
    t.axisAtCamera = {0.0f, 0.0f, eye.z};
    t.radius = 10.0f;
    t.innerRadius = 9.9f;
    return t;
  };
  // Where the centre of an end lands on the screen, in window pixels.
  const auto pixelOf = [&](const glm::mat4& vp, glm::vec3 p) {
    const glm::vec4 c = vp * glm::vec4(p, 1.0f);
    return (glm::vec2(c) / c.w * 0.5f + 0.5f) * glm::vec2(viewport);
  };
  struct Case {
    const char* what;
    glm::vec3 eye;
    float forward;
    enum { Far, Near, Anywhere } expect;
  };
  for (const Case& c : {Case{"down the tube", {0, -5, -7}, 1.0f, Case::Far},
                        Case{"looking back", {0, -5, 200}, -1.0f, Case::Near},
                        Case{"against the wall", {0, -9.5f, 0}, 1.0f, Case::Anywhere},
                        Case{"outside the wall", {0, -12, 0}, 1.0f, Case::Anywhere},
                        Case{"at the near end", {0, -5, -9.5f}, 1.0f, Case::Anywhere},
                        Case{"before the near end", {0, -5, -30}, 1.0f, Case::Anywhere}}) {
    const glm::mat4 vp = projection * view(c.eye, c.forward);
    const std::optional<gl::ScreenRect> r = gl::skyWindow(tubeAround(c.eye), c.eye, 0.3f, vp, viewport);
    if (c.expect == Case::Anywhere) {
      EXPECT_FALSE(r.has_value()) << c.what;
      continue;
    }
    ASSERT_TRUE(r.has_value()) << c.what;
    const glm::vec2 end = pixelOf(vp, c.expect == Case::Far ? glm::vec3(0, 0, 490) : glm::vec3(0, 0, -10));
    EXPECT_TRUE(end.x > r->x && end.x < r->x + r->width && end.y > r->y && end.y < r->y + r->height) << c.what;
    // The disc's picture, rim included, lies inside the window.
    for (int a = 0; a < 360; a += 15) {
      const float t = glm::radians(static_cast<float>(a));
      const glm::vec3 rim(10.0f * std::cos(t), 10.0f * std::sin(t), c.expect == Case::Far ? 490.0f : -10.0f);
      const glm::vec2 p = pixelOf(vp, rim);
      EXPECT_TRUE(p.x >= r->x && p.x <= r->x + r->width && p.y >= r->y && p.y <= r->y + r->height) << c.what << " " << a;
    }
    EXPECT_LT(static_cast<long>(r->width) * r->height, 540L * 960L / 4) << c.what << ": the sky is kept to a patch";
  }
}

TEST(DrawOrder, SolidsSortNearToFarAndGroupByMaterialWithinABand) {
  struct Draw {
    const char* name;
    int queue;
    float distance;
    int shader;
    std::uint64_t material, mesh;
  };
  // Listed in the order they must be drawn.
  const std::vector<Draw> expected = {
      {"no distance at all", 0, std::nanf(""), 1, 1, 1},
      {"behind the camera (a negative distance), one band with it", 0, -5.0f, 2, 9, 1},
      {"the ball, close by", 0, 7.0f, 3, 5, 2},
      {"near block, shader 1", 0, 40.0f, 1, 3, 3},
      {"near block, shader 2, same band", 0, 41.0f, 2, 1, 4},
      {"near block, shader 2, its mesh", 0, 43.0f, 2, 1, 5},
      {"the next band, material 1", 0, 49.0f, 2, 1, 3},
      {"the next band, material 2", 0, 48.5f, 2, 2, 3},
      {"far block", 0, 300.0f, 1, 3, 3},
      {"beyond 32 km", 0, 1e9f, 1, 3, 3},
      {"a later queue, however near", 1, 1.0f, 0, 0, 0},
  };
  std::vector<std::pair<std::uint64_t, std::string>> keyed;
  for (auto it = expected.rbegin(); it != expected.rend(); ++it)
    keyed.emplace_back(gl::opaqueDrawKey(it->queue, it->distance, it->shader, it->material, it->mesh), it->name);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(keyed[i].second, expected[i].name) << "place " << i;
}

// The UI pass keeps each canvas's vertex stream: a frame whose draw list matches the last one
// re-submits it without rebuilding, yet still shows what changed inside a texture.
TEST_F(GlRender, TheUiStreamIsRebuiltOnlyWhenTheDrawListChanges) {
  gl::ShaderLibrary shaders(desktop);
  gl::SceneRenderer renderer(shaders);
  gl::UiRenderer ui(shaders, renderer.cache());
  engine::Node* canvasNode = canvas();
  engine::ui::Image* panel = image(canvasNode, "Panel", {0.1f, 0.8f, 0.3f, 1.0f}, {60, 300, 60, 300});
  engine::Node* swatchNode = scene.createNode("Swatch", canvasNode);
  swatchNode->addComponent<engine::ui::RectTransform>()->stretch(0, 1180, 1180, 0);
  auto swatch = std::make_shared<Texture>("Swatch", 4, 4);
  swatch->keepPixels = true;  // repainted below, after it is drawn
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) swatch->setPixel(x, y, {1, 0, 0, 1});
  swatch->markChanged();
  swatchNode->addComponent<engine::ui::Image>()->texture = swatch;
  scene.start();
  auto frame = [&] {
    scene.frame(1.0f / 60.0f);
    camera->clearColour = {0, 0, 0, 1};
    renderer.render(scene, {kSize, kSize});
    ui.render(scene, {kSize, kSize});
    gl::Image img = gl::readFramebuffer({kSize, kSize});
    GlContext::get().window->swap();
    return Picture{img.width, img.height, std::move(img.rgba)};
  };
  const Picture first = frame();
  EXPECT_EQ(ui.uploads(), 1);
  const Picture still = frame();
  EXPECT_EQ(ui.uploads(), 0) << "nothing changed: nothing rebuilt";
  EXPECT_EQ(still.rgba, first.rgba) << "and the same picture drawn";
  const long green = first.countColour(first.whole(), 0.1f, 0.8f, 0.3f, 0.03f);
  EXPECT_GT(green, 1000);
  EXPECT_GT(first.countColour({0, 0, 20, 20}, 1, 0, 0, 0.03f), 100) << "the red swatch, top left";

  panel->color = {0.9f, 0.2f, 0.6f, 1.0f};
  const Picture recoloured = frame();
  EXPECT_EQ(ui.uploads(), 1);
  EXPECT_EQ(recoloured.countColour(recoloured.whole(), 0.9f, 0.2f, 0.6f, 0.03f), green);
  EXPECT_EQ(recoloured.countColour(recoloured.whole(), 0.1f, 0.8f, 0.3f, 0.03f), 0);

  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) swatch->setPixel(x, y, {0, 0, 1, 1});
  swatch->markChanged();
  const Picture repainted = frame();
  EXPECT_EQ(ui.uploads(), 0) << "new pixels, the same draw list";
  EXPECT_GT(repainted.countColour({0, 0, 20, 20}, 0, 0, 1, 0.03f), 100) << "the swatch's new pixels show";

  panel->node().setActive(false);
  const Picture hidden = frame();
  EXPECT_EQ(ui.uploads(), 1);
  EXPECT_EQ(hidden.countColour(hidden.whole(), 0.9f, 0.2f, 0.6f, 0.03f), 0);
}

TEST_F(GlRender, WithFogTheSkyFillsWhatNothingCoversAndGlowsDownTheTunnel) {
  gl::ShaderLibrary shaders(desktop);
  gl::SceneRenderer renderer(shaders);
  fog.enabled = true;
  fog.start = 10.0f;
  fog.end = 100.0f;
  fog.colour = {0.1f, 0.0f, 0.3f, 1.0f};
  auto solid = std::make_shared<Material>(ShaderKind::Unlit);
  solid->colour = {0.0f, 1.0f, 0.0f, 1.0f};
  solid->fog = false;
  add("Left", makeQuad({4.0f, 20.0f}), solid, {-2.5f, 0, 5});
  const Picture p = draw(renderer);
  EXPECT_NEAR(p.at(20, 128, 1), 1.0f, 0.02f) << "a surface keeps its colour";
  // Uncovered: the fog's colour, brighter towards +z (the middle) than at the edge.
  const int x = kSize - 4;
  EXPECT_GT(p.at(x, 4, 2), 0.1f);
  EXPECT_LT(p.at(x, 4, 1), 0.1f);
  EXPECT_GT(p.luma(kSize / 2 + 20, kSize / 2), p.luma(x, 4) + 0.05f);

  camera->sky = false;
  camera->clearColour = {0, 0, 0, 1};
  fog.enabled = false;
  const Picture plain = draw(renderer);
  EXPECT_LT(plain.luma(x, 4), 0.01f) << "no sky without it";
}

// The stars are added after the solids: they show in the open sky and never over a surface.
TEST_F(GlRender, StarsShowInTheOpenSkyButNotOverSolids) {
  gl::ShaderLibrary shaders(desktop);
  gl::SceneRenderer renderer(shaders);
  fog.enabled = true;
  fog.start = 10.0f;
  fog.end = 100.0f;
  fog.colour = {0.02f, 0.02f, 0.1f, 1.0f};
  // Looking away from the glow (+z), the sky is dark and even: a star stands out from its row.
  cameraNode->setLocalEulerAngles({0, 180, 0});
  auto starsIn = [](const Picture& p) {
    long bright = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 2; x < p.width - 2; ++x)
        bright += p.luma(x, y) > 0.5f * (p.luma(x - 2, y) + p.luma(x + 2, y)) + 0.08f;
    return bright;
  };
  const Picture open = draw(renderer);
  EXPECT_GT(starsIn(open), 10) << "some stars in a 60° view";
  auto wall = std::make_shared<Material>(ShaderKind::Unlit);
  wall->colour = {0.05f, 0.05f, 0.05f, 1.0f};
  wall->fog = false;
  add("Wall", makeQuad({100.0f, 100.0f}), wall, {0, 0, -20})->setLocalEulerAngles({0, 180, 0});
  const Picture covered = draw(renderer);
  EXPECT_EQ(starsIn(covered), 0);
  EXPECT_GT(covered.countColour(covered.whole(), 0.05f, 0.05f, 0.05f, 0.01f), kSize * kSize * 9 / 10);
}

TEST_F(GlRender, ScreenshotsAreWrittenAsPngOfTheFrame) {
  gl::ShaderLibrary shaders(desktop);
  gl::SceneRenderer renderer(shaders);
  camera->clearColour = {1.0f, 0.0f, 0.0f, 1.0f};
  scene.frame(1.0f / 60.0f);
  renderer.render(scene, {kSize, kSize});
  const auto file = std::filesystem::temp_directory_path() / ("kestrune-shot-" + std::to_string(getpid()) + ".png");
  std::string error;
  ASSERT_TRUE(gl::writePng(file, gl::readFramebuffer({kSize, kSize}), error)) << error;
  GlContext::get().window->swap();
  const Picture p = Picture::load(file.string());
  std::filesystem::remove(file);
  ASSERT_EQ(p.width, kSize);
  EXPECT_EQ(p.countColour(p.whole(), 1, 0, 0, 0.01f), kSize * kSize);
  EXPECT_FALSE(gl::writePng("/proc/no/such/dir/x.png", gl::readFramebuffer({4, 4}), error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
