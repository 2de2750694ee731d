#include "platform/render/gl/scene_renderer.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <typeinfo>

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/render/gl/draw_order.h"
#include "platform/render/camera.h"
#include "platform/render/fog_settings.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/shader_globals.h"
#include "platform/render/trail_renderer.h"

namespace engine::render::gl {
namespace {

// The per-frame uniform block, laid out as std140 (every member a vec4 or a mat4).
struct FrameBlock {
  glm::mat4 viewProj;
  glm::mat4 view;
  glm::vec4 cameraPos;
  glm::vec4 fogColour;
  glm::vec4 fogGlow;
  glm::vec4 fogParams;
  glm::vec4 bendParams;
  glm::vec4 cameraOffset;
  glm::vec4 lightDir;
  glm::vec4 lightColour;
  glm::vec4 ambient;
  glm::vec4 pointLight;
  glm::vec4 pointColour;
  glm::vec4 screen;  // half the viewport, in pixels
};

std::uint64_t sortKey(const MeshRenderer& r, float distance) {
  const Material& m = *r.sharedMaterial();
  return opaqueDrawKey(m.renderQueue, distance, static_cast<int>(m.shader), m.id(), r.sharedMesh()->id());
}

// The star field (as sparse as one star in about 170 cells of 1/180 radian: about a hundred in
// view at a time).
constexpr int kStars = 2000;
constexpr float kStarCells = 180.0f;

void applyBlend(BlendMode mode) {
  switch (mode) {
    case BlendMode::Opaque: glDisable(GL_BLEND); break;
    case BlendMode::Alpha:
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case BlendMode::Additive:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
  }
}

}  // namespace

SceneRenderer::SceneRenderer(ShaderLibrary& shaders) : shaders_(shaders) {
  makeSky();
  glGenBuffers(1, &frameUbo_);
  glBindBuffer(GL_UNIFORM_BUFFER, frameUbo_);
  glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);

  glGenVertexArrays(1, &particleVao_);
  glGenBuffers(1, &particleVbo_);
  glGenBuffers(1, &particleIbo_);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  const auto stride = static_cast<GLsizei>(sizeof(ParticleVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ParticleVertex, centre)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ParticleVertex, corner)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ParticleVertex, colour)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, particleIbo_);
  glBindVertexArray(0);
  ensureQuadIndices(2048);

  defaultParticleMaterial_ = std::make_shared<Material>(ShaderKind::Particle, "Default-Particle");
  cameras_.reserve(4);
  renderers_.reserve(1024);
  particleSystems_.reserve(16);
  trails_.reserve(4);
  opaque_.reserve(1024);
  transparent_.reserve(256);
  particleVertices_.reserve(2048 * 4);
  particleBatches_.reserve(16);
}

void SceneRenderer::makeSky() {
  // One triangle over the whole screen: a tile it covers wholly is shaded without edge tests.
  const glm::vec2 screen[3] = {{-1.0f, -1.0f}, {3.0f, -1.0f}, {-1.0f, 3.0f}};
  glGenVertexArrays(1, &skyVao_);
  glGenBuffers(1, &skyVbo_);
  glBindVertexArray(skyVao_);
  glBindBuffer(GL_ARRAY_BUFFER, skyVbo_);
  glBufferData(GL_ARRAY_BUFFER, sizeof screen, screen, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindVertexArray(0);

  // The stars: fixed directions, as bright and as large as the thin shell of cells a sparse
  // lattice of stars leaves on the unit sphere; a fixed seed keeps them in place between runs.
  std::mt19937 random(0x5ca1ab1e);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  starField_.reserve(kStars);
  for (int i = 0; i < kStars; ++i) {
    const float z = 2.0f * unit(random) - 1.0f, a = 6.2831853f * unit(random);
    const float r = std::sqrt(std::max(1.0f - z * z, 0.0f));
    const float off = (unit(random) - 0.5f) * 0.816f;  // from the cell's centre, in cells
    const float peak = 1.0f - 6.0f * off * off;
    starField_.emplace_back(r * std::cos(a), r * std::sin(a), z, peak * (0.5f + 0.5f * unit(random)));
  }
  starVertices_.reserve(kStars * 4 / 8);
  glGenVertexArrays(1, &starVao_);
  glGenBuffers(1, &starVbo_);
  glGenBuffers(1, &starIbo_);
  glBindVertexArray(starVao_);
  glBindBuffer(GL_ARRAY_BUFFER, starVbo_);
  const auto stride = static_cast<GLsizei>(sizeof(StarVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(StarVertex, star)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(StarVertex, corner)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, starIbo_);
  glBindVertexArray(0);
  starQuadCapacity_ = growQuadIndices(starVao_, starIbo_, 512, starQuadCapacity_);
}

SceneRenderer::~SceneRenderer() {
  glDeleteVertexArrays(1, &skyVao_);
  glDeleteBuffers(1, &skyVbo_);
  glDeleteVertexArrays(1, &starVao_);
  glDeleteBuffers(1, &starVbo_);
  glDeleteBuffers(1, &starIbo_);
  glDeleteBuffers(1, &frameUbo_);
  glDeleteVertexArrays(1, &particleVao_);
  glDeleteBuffers(1, &particleVbo_);
  glDeleteBuffers(1, &particleIbo_);
}

void SceneRenderer::buildPrograms() {
  (void)sky_.get(shaders_.desktop());
  (void)stars_.get(shaders_.desktop());
}

void SceneRenderer::ensureQuadIndices(std::size_t quads) {
  particleQuadCapacity_ = growQuadIndices(particleVao_, particleIbo_, quads, particleQuadCapacity_);
}

void SceneRenderer::collect(Node& node) {
  if (!node.activeSelf()) return;
  for (const auto& owned : node.components()) {
    Component* c = owned.get();
    if (!c->alive() || !c->enabled()) continue;
    // Exact type checks: far cheaper than a dynamic_cast per component per frame.
    const std::type_info& type = typeid(*c);
    if (type == typeid(MeshRenderer)) renderers_.push_back(static_cast<MeshRenderer*>(c));
    else if (type == typeid(ParticleSystem)) particleSystems_.push_back(static_cast<ParticleSystem*>(c));
    else if (type == typeid(Camera)) cameras_.push_back(static_cast<Camera*>(c));
    else if (type == typeid(TrailRenderer)) trails_.push_back(static_cast<TrailRenderer*>(c));
    else if (type == typeid(Light)) {
      const auto* l = static_cast<const Light*>(c);
      if (l->kind == Light::Kind::Directional && !keyLight_) keyLight_ = l;
      if (l->kind == Light::Kind::Point && !pointLight_) pointLight_ = l;
    }
  }
  for (const auto& child : node.children()) collect(*child);
}

void SceneRenderer::render(Scene& scene, glm::ivec2 viewport) {
  stats_ = {};
  cameras_.clear();
  renderers_.clear();
  particleSystems_.clear();
  trails_.clear();
  keyLight_ = nullptr;
  pointLight_ = nullptr;
  time_ = scene.time().time;
  collect(scene.root());
  // Insertion sort: stable, and unlike std::stable_sort it never asks for a buffer.
  for (std::size_t i = 1; i < cameras_.size(); ++i)
    for (std::size_t j = i; j > 0 && cameras_[j]->depth < cameras_[j - 1]->depth; --j) std::swap(cameras_[j], cameras_[j - 1]);

  const auto* fog = scene.service<FogSettings>();
  const auto* globals = scene.service<ShaderGlobals>();
  glViewport(0, 0, viewport.x, viewport.y);
  glDepthMask(GL_TRUE);
  glm::vec4 clear{0.0f, 0.0f, 0.0f, 1.0f};
  if (!cameras_.empty()) {
    const glm::vec4& background = cameras_.front()->clearColour;
    clear = fog && fog->enabled ? glm::vec4(fog->colourOver(background), 1.0f) : background;
  }
  glClearColor(clear.r, clear.g, clear.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  for (const Camera* cam : cameras_) {
    if (cam != cameras_.front()) glClear(GL_DEPTH_BUFFER_BIT);
    drawCamera(*cam, viewport, fog, globals);
  }
  // Release GPU copies of meshes nobody holds now and then, not every frame.
  if (++frames_ % 120 == 0) cache_.collect();
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
}

glm::mat4 SceneRenderer::updateFrameBlock(const Camera& cam, glm::ivec2 viewport, const FogSettings* fog,
                                          const ShaderGlobals* globals) {
  const float aspect = static_cast<float>(viewport.x) / static_cast<float>(std::max(viewport.y, 1));
  FrameBlock b{};
  b.screen = glm::vec4(0.5f * glm::vec2(viewport), 0.0f, 0.0f);
  b.view = cam.viewMatrix();
  b.viewProj = cam.projectionMatrix(aspect) * b.view;
  b.cameraPos = glm::vec4(cam.position(), time_);
  if (fog && fog->enabled) {
    const glm::vec3 colour = fog->colourOver(cam.clearColour);
    b.fogColour = glm::vec4(colour, 1.0f);
    b.fogGlow = glm::vec4(fog->glowColour(colour), 0.0f);
    const float mode = fog->mode == FogMode::Linear ? 1.0f : fog->mode == FogMode::Exponential ? 2.0f : 3.0f;
    b.fogParams = {fog->start, fog->end, fog->density, mode};
  }
  // With no level publishing the bend the tunnel is straight.
  const float bend = globals ? globals->getFloat(globals::kBend, 0.0f) : 0.0f;
  const float freq = globals ? globals->getFloat(globals::kBendFreq, 1.0f) : 1.0f;
  const float zOffset = globals ? globals->getFloat(globals::kZOffset, 0.0f) : 0.0f;
  b.bendParams = {bend, freq, zOffset, 0.0f};
  b.cameraOffset = globals ? globals->getVector(globals::kCameraOffset) : glm::vec4(0.0f);
  bend_ = {bend, freq, zOffset};
  bendCameraOffset_ = glm::vec3(b.cameraOffset);
  if (keyLight_) {
    b.lightDir = glm::vec4(-keyLight_->node().forward(), 0.0f);
    b.lightColour = glm::vec4(keyLight_->colour * keyLight_->intensity, 1.0f);
    b.ambient = glm::vec4(keyLight_->ambient, 1.0f);
  } else {
    // No lights in the scene: a soft light from above and behind the camera.
    b.lightDir = glm::vec4(glm::normalize(cam.node().rotation() * glm::vec3(0.3f, 0.8f, -0.5f)), 0.0f);
    b.lightColour = glm::vec4(0.45f);
    b.ambient = glm::vec4(0.35f);
  }
  // The point light travels with the player; without one the camera carries a headlight, so the
  // tunnel brightens near the viewer and its depth reads at a glance.
  glm::vec3 pointPos = cam.position(), pointColour{0.6f};
  float range = 45.0f;
  if (pointLight_) {
    pointPos = pointLight_->node().position();
    pointColour = pointLight_->colour * pointLight_->intensity;
    range = std::max(pointLight_->range, 0.01f);
  }
  b.pointLight = glm::vec4(pointPos, range);
  b.pointColour = glm::vec4(pointColour, 4.0f / (range * range));
  keyLightDir_ = glm::vec3(b.lightDir);
  glBindBuffer(GL_UNIFORM_BUFFER, frameUbo_);
  glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(FrameBlock), &b);
  glBindBuffer(GL_UNIFORM_BUFFER, 0);
  glBindBufferBase(GL_UNIFORM_BUFFER, GlProgram::kFrameBinding, frameUbo_);
  return b.viewProj;
}

void SceneRenderer::drawCamera(const Camera& cam, glm::ivec2 viewport, const FogSettings* fog,
                               const ShaderGlobals* globals) {
  const glm::mat4 viewProjection = updateFrameBlock(cam, viewport, fog, globals);
  const bool sky = cam.sky && fog && fog->enabled;
  const std::optional<ScreenRect> skyArea = sky ? skyAreaOf(cam, viewProjection, viewport) : std::nullopt;
  if (sky)
    stats_.skyPixels += skyArea ? static_cast<long>(skyArea->width) * skyArea->height
                                : static_cast<long>(viewport.x) * viewport.y;
  drawMeshes(viewProjection, cam.position(), sky ? &viewProjection : nullptr, skyArea);
  drawParticles(cam.position());
}

std::optional<ScreenRect> SceneRenderer::skyAreaOf(const Camera& cam, const glm::mat4& viewProjection,
                                                  glm::ivec2 viewport) const {
  const Camera::TubeOpenings& t = cam.tubeOpenings;
  if (!t.known) return std::nullopt;
  // The tube bends as the tunnel's meshes do.
  const auto bent = [&](float z) {
    return glm::vec3(0.0f, 0.0f, z) + tunnelBend(bend_.x, bend_.y, bend_.z, z) - bendCameraOffset_;
  };
  const glm::vec3 camera = cam.position();
  const BentTube tube{bent(t.nearZ), bent(t.farZ), bent(camera.z), t.radius, t.innerRadius};
  return skyWindow(tube, camera, cam.nearClip, viewProjection, viewport);
}

void SceneRenderer::drawSky(const glm::mat4& viewProjection) {
  const GlProgram* sky = sky_.get(shaders_.desktop());
  if (!sky) return;
  glUseProgram(sky->id());
  ++stats_.programSwitches;
  const glm::mat4 inverse = glm::inverse(viewProjection);
  glUniformMatrix4fv(sky->location(Uniform::Transform), 1, GL_FALSE, glm::value_ptr(inverse));
  // At the far plane, where the cleared depth still is: only the pixels no solid covers.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats_.drawCalls;
  ++stats_.triangles;
}

void SceneRenderer::drawStars(const glm::mat4& viewProjection, const glm::vec3& cameraPos) {
  const GlProgram* stars = stars_.get(shaders_.desktop());
  if (!stars) return;
  // Only the stars in view go to the vertex stage; a star one metre out is where the shader puts it.
  const Frustum frustum(viewProjection);
  starVertices_.clear();
  for (const glm::vec4& s : starField_) {
    const glm::vec3 dir(s);
    const float radius = std::sqrt(s.w / 6.0f) / kStarCells;
    if (!frustum.intersects(Bounds{cameraPos + dir, glm::vec3(radius)})) continue;
    const glm::vec4 star(dir, radius);
    starVertices_.push_back({star, {-1.0f, -1.0f, s.w}});
    starVertices_.push_back({star, {1.0f, -1.0f, s.w}});
    starVertices_.push_back({star, {1.0f, 1.0f, s.w}});
    starVertices_.push_back({star, {-1.0f, 1.0f, s.w}});
  }
  if (starVertices_.empty()) return;
  const std::size_t quads = starVertices_.size() / 4;
  starQuadCapacity_ = growQuadIndices(starVao_, starIbo_, quads, starQuadCapacity_);
  glBindVertexArray(starVao_);
  glBindBuffer(GL_ARRAY_BUFFER, starVbo_);
  const std::size_t bytes = starVertices_.size() * sizeof(StarVertex);
  if (bytes > starVboBytes_) starVboBytes_ = std::max(bytes, starVboBytes_ * 2);
  // Orphaned each frame so the driver need not wait for last frame's draw.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(starVboBytes_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), starVertices_.data());
  glUseProgram(stars->id());
  ++stats_.programSwitches;
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
  ++stats_.drawCalls;
  stats_.triangles += static_cast<int>(quads * 2);
  glDisable(GL_BLEND);
}

void SceneRenderer::drawMeshes(const glm::mat4& viewProjection, const glm::vec3& cameraPos, const glm::mat4* sky,
                               const std::optional<ScreenRect>& skyArea) {
  const Frustum frustum(viewProjection);
  opaque_.clear();
  transparent_.clear();
  halos_.clear();
  for (MeshRenderer* r : renderers_) {
    if (!r->sharedMesh() || !r->sharedMaterial() || r->sharedMesh()->triangleCount() == 0) continue;
    Bounds world = r->worldBounds();
    // A bent mesh is tested where the shader puts it: its box moved by the bend at its middle.
    // The bounds' enlargement covers how the bend varies along the box.
    if (r->sharedMaterial()->bends())
      world.center += tunnelBend(bend_.x, bend_.y, bend_.z, world.center.z) - bendCameraOffset_;
    if (!r->alwaysVisible && !frustum.intersects(world)) {
      ++stats_.culled;
      continue;
    }
    const float distance = glm::distance(world.center, cameraPos);
    const Mesh& mesh = *r->sharedMesh();
    const auto list = static_cast<std::uint8_t>(
        mesh.coarseLists().empty() ? 0 : mesh.listAt(glm::distance(glm::clamp(cameraPos, world.min(), world.max()), cameraPos)));
    DrawItem item{sortKey(*r, distance), distance, r, r->node().localToWorld(), list};
    const Material& m = *r->sharedMaterial();
    (m.transparent() ? transparent_ : opaque_).push_back(item);
    if (m.shader == ShaderKind::Ball && m.halo > 0.0f) {
      // From the mesh's own box: a turned node's world box is larger than the ball.
      const glm::vec3 e = r->sharedMesh()->bounds().extents * glm::abs(r->node().lossyScale());
      const float radius = std::max({e.x, e.y, e.z});
      const bool ownColour = m.haloColour.a > 0.0f;
      const glm::vec3 glow = ownColour ? glm::vec3(m.haloColour) : glm::vec3(m.colour) * 0.35f + m.emission;
      const float alpha = 0.8f * m.colour.a * (ownColour ? m.haloColour.a : 1.0f);
      halos_.push_back({world.center, 2.0f * radius * m.halo, glm::vec4(glow, alpha), 1.0f / m.halo});
    }
  }
  std::sort(opaque_.begin(), opaque_.end(), [](const DrawItem& a, const DrawItem& b) { return a.key < b.key; });
  std::sort(transparent_.begin(), transparent_.end(), [](const DrawItem& a, const DrawItem& b) {
    const int qa = a.renderer->sharedMaterial()->renderQueue, qb = b.renderer->sharedMaterial()->renderQueue;
    return qa != qb ? qa < qb : a.depth > b.depth;
  });
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  drawItems(opaque_);
  if (sky && !(skyArea && (skyArea->width == 0 || skyArea->height == 0))) {
    if (skyArea) {
      // Tiles outside the scissor are never visited: cheaper than the depth test turning them away.
      glEnable(GL_SCISSOR_TEST);
      glScissor(skyArea->x, skyArea->y, skyArea->width, skyArea->height);
    }
    drawSky(*sky);
    drawStars(*sky, cameraPos);
    glDisable(GL_SCISSOR_TEST);
  }
  glDepthMask(GL_FALSE);
  drawItems(transparent_);
  glDepthMask(GL_TRUE);
}

const GlProgram& SceneRenderer::programFor(const Material& m) const {
  // A tunnel works its grid out from the tile's style; any other texture on it is read.
  const bool grid = m.mainTexture && m.mainTexture->grid;
  if (m.shader == ShaderKind::Tunnel && !grid && !shaders_.usesFallback(m.shader))
    if (const GlProgram* textured = texturedTunnel_.get(shaders_.desktop())) return *textured;
  return shaders_.program(m.shader);
}

// The grid's style as the tunnel's fragment stage takes it.
void SceneRenderer::bindGrid(const Material& m, const GlProgram& p) {
  const Texture* t = m.mainTexture.get();
  if (!t || !t->grid) return;
  const GridStyle& s = t->grid->style;
  const float cells = static_cast<float>(std::max(s.lines, 1));
  const float halfLine = s.lineWidth * 0.5f;
  const float edge = std::max(halfLine * 0.5f, 1e-4f);
  const float glowWidth = std::max(s.glowWidth, 1e-4f);
  // The painted core is 1 out to half a line and ramps to 0 over `edge`: half height at hw. w: the
  // glow's gaussian exp(-0.75 (x / glow width)²) as a scale of the distance past the line.
  glUniform4f(p.location(Uniform::GridShape), cells, halfLine + 0.5f * edge, edge, std::sqrt(0.75f) / glowWidth);
  // The line and the glow as what they add to the fill.
  const glm::vec3 line = glm::vec3(s.line) - glm::vec3(s.fill), glow = glm::vec3(s.glow) - glm::vec3(s.fill);
  glUniform4f(p.location(Uniform::GridLine), line.r, line.g, line.b, 0.0f);
  // w: the glow's blur per cell of footprint, in glow widths (a gaussian of 1/sqrt(12) glow widths).
  glUniform4f(p.location(Uniform::GridGlow), glow.r, glow.g, glow.b, 0.6f * std::sqrt(12.0f) / glowWidth);
  // w: where the glow starts.
  glUniform4f(p.location(Uniform::GridFill), s.fill.r, s.fill.g, s.fill.b, halfLine);
  // w: a texel of the painted tile in cells, the finest detail the texture held.
  glUniform4f(p.location(Uniform::GridMean), t->grid->mean.r, t->grid->mean.g, t->grid->mean.b,
              cells / static_cast<float>(std::max(t->width(), 1)));
}

void SceneRenderer::bindMaterial(const Material& m, const GlProgram& p) {
  // A tunnel that works its grid out from the tile's style never reads the tile: it is not uploaded.
  const bool workedOut = p.location(Uniform::GridShape) >= 0 && m.mainTexture && m.mainTexture->grid;
  if (!workedOut) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, cache_.texture(m.mainTexture));
  }
  glUniform4fv(p.location(Uniform::Colour), 1, glm::value_ptr(m.colour));
  glUniform4f(p.location(Uniform::Emission), m.emission.r, m.emission.g, m.emission.b, m.edgeWidth);
  glUniform4f(p.location(Uniform::TexST), m.textureScale.x, m.textureScale.y, m.textureOffset.x, m.textureOffset.y);
  glUniform4f(p.location(Uniform::Surface), m.shininess, m.rimPower, m.fog ? 1.0f : 0.0f,
              m.blend == BlendMode::Additive ? 1.0f : 0.0f);
  glUniform1f(p.location(Uniform::BendOn), m.bends() ? 1.0f : 0.0f);
  if (p.location(Uniform::GridShape) >= 0) bindGrid(m, p);
  applyBlend(m.blend);
  if (m.doubleSided) {
    glDisable(GL_CULL_FACE);
  } else {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  }
}

void SceneRenderer::drawItems(std::vector<DrawItem>& items) {
  const GlProgram* program = nullptr;
  const Material* material = nullptr;
  const Mesh* mesh = nullptr;
  const GpuMesh* gpu = nullptr;
  for (const DrawItem& item : items) {
    const Material& m = *item.renderer->sharedMaterial();
    const GlProgram& p = programFor(m);
    if (&p != program) {
      program = &p;
      glUseProgram(p.id());
      material = nullptr;
      ++stats_.programSwitches;
    }
    if (&m != material) {
      material = &m;
      bindMaterial(m, p);
      ++stats_.materialSwitches;
    }
    const auto& meshPtr = item.renderer->sharedMesh();
    // The worked-out grid takes its footprint from the uv tangents.
    const bool tangents = p.location(Uniform::GridShape) >= 0;
    if (meshPtr.get() != mesh || (tangents && !gpu->tangents)) {
      gpu = &cache_.mesh(meshPtr, tangents);
      glBindVertexArray(gpu->vao);
      mesh = meshPtr.get();
    }
    const GpuMesh::IndexRange& range = gpu->lists[std::min<std::size_t>(item.list, gpu->listCount - 1)];
    const GLsizei indexCount = range.count;
    const auto firstIndex = static_cast<std::uintptr_t>(range.first);
    glUniformMatrix4fv(p.location(Uniform::Model), 1, GL_FALSE, glm::value_ptr(item.model));
    if (p.location(Uniform::ModelLight) >= 0) {
      // The key light in the model's frame: the vertex stage then needs no normal rotation.
      const glm::vec3 local = glm::normalize(glm::transpose(glm::mat3(item.model)) * keyLightDir_);
      glUniform4f(p.location(Uniform::ModelLight), local.x, local.y, local.z, 0.0f);
    }
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, reinterpret_cast<void*>(firstIndex * sizeof(std::uint32_t)));
    ++stats_.drawCalls;
    stats_.triangles += indexCount / 3;
  }
}

std::size_t SceneRenderer::appendTrail(const TrailRenderer& trail, const glm::vec3& cameraPos) {
  // The strip runs from the node's place through the kept points; each point's side faces the
  // camera across the strip's direction there.
  constexpr int kMax = TrailRenderer::kMaxPoints + 1;
  glm::vec3 at[kMax];
  float fade[kMax];
  int n = 0;
  at[n] = trail.node().position();
  fade[n++] = 0.0f;
  for (int i = 0; i < trail.pointCount() && n < kMax; ++i) {
    const glm::vec3& p = trail.point(i).position;
    if (glm::distance(p, at[n - 1]) < 1e-3f) continue;
    at[n] = p;
    fade[n++] = trail.fadeAt(i);
  }
  if (n < 2) return 0;
  glm::vec3 lastSide{1.0f, 0.0f, 0.0f};
  auto edge = [&](int i, glm::vec3& left, glm::vec3& right, glm::vec4& colour) {
    const glm::vec3 along = at[std::min(i + 1, n - 1)] - at[std::max(i - 1, 0)];
    const glm::vec3 toCamera = cameraPos - at[i];
    glm::vec3 side = glm::cross(along, toCamera);
    // Seen end on, any side across the view will do.
    if (glm::dot(side, side) <= 1e-6f * glm::dot(along, along) * glm::dot(toCamera, toCamera))
      side = glm::cross(toCamera, std::abs(toCamera.y) < 0.9f * glm::length(toCamera) ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0));
    const float len = glm::length(side);
    if (len > 1e-6f) lastSide = side / len;
    const float half = 0.5f * trail.widthAt(fade[i]);
    left = at[i] - lastSide * half;
    right = at[i] + lastSide * half;
    colour = trail.colourAt(fade[i]);
  };
  glm::vec3 l0, r0, l1, r1;
  glm::vec4 c0, c1;
  edge(0, l0, r0, c0);
  for (int i = 1; i < n; ++i) {
    edge(i, l1, r1, c1);
    // Size 0: the particle shader puts each corner at its centre; the corner's x across the strip
    // gives the soft edge.
    particleVertices_.push_back({l0, {-1, 0, 0, 0}, c0});
    particleVertices_.push_back({r0, {1, 0, 0, 0}, c0});
    particleVertices_.push_back({r1, {1, 0, 0, 0}, c1});
    particleVertices_.push_back({l1, {-1, 0, 0, 0}, c1});
    l0 = l1;
    r0 = r1;
    c0 = c1;
  }
  return static_cast<std::size_t>(n - 1);
}

void SceneRenderer::drawParticles(const glm::vec3& cameraPos) {
  particleVertices_.clear();
  particleBatches_.clear();
  std::size_t quads = 0;
  for (ParticleSystem* ps : particleSystems_) {
    if (ps->particleCount() == 0) continue;
    const glm::mat4 toWorld = ps->simulationToWorld();
    const auto first = static_cast<GLint>(quads * 6);
    for (const Particle& p : ps->particles()) {
      const glm::vec3 c = glm::vec3(toWorld * glm::vec4(p.position, 1.0f));
      const float size = ps->sizeOf(p);
      const float rot = glm::radians(p.rotation);
      const glm::vec4 colour(glm::vec3(p.colour), ps->alphaOf(p));
      particleVertices_.push_back({c, {-1, -1, size, rot}, colour});
      particleVertices_.push_back({c, {1, -1, size, rot}, colour});
      particleVertices_.push_back({c, {1, 1, size, rot}, colour});
      particleVertices_.push_back({c, {-1, 1, size, rot}, colour});
      ++quads;
    }
    const Material* m = ps->material ? ps->material.get() : defaultParticleMaterial_.get();
    particleBatches_.push_back({m, first, static_cast<GLsizei>(ps->particleCount() * 6), 0.0f});
  }
  stats_.particles = static_cast<int>(quads);
  // A glow ring around each ball, one sprite each. Drawn over the floor it rests on (no depth
  // test), so the ring is not cut where the sprite dips into the surface.
  for (const Halo& h : halos_) {
    const auto first = static_cast<GLint>(quads * 6);
    particleVertices_.push_back({h.centre, {-1, -1, h.size, 0.0f}, h.colour});
    particleVertices_.push_back({h.centre, {1, -1, h.size, 0.0f}, h.colour});
    particleVertices_.push_back({h.centre, {1, 1, h.size, 0.0f}, h.colour});
    particleVertices_.push_back({h.centre, {-1, 1, h.size, 0.0f}, h.colour});
    ++quads;
    particleBatches_.push_back({defaultParticleMaterial_.get(), first, 6, h.inner});
  }
  for (const TrailRenderer* t : trails_) {
    const auto first = static_cast<GLint>(quads * 6);
    const std::size_t added = appendTrail(*t, cameraPos);
    if (added == 0) continue;
    quads += added;
    const Material* m = t->material ? t->material.get() : defaultParticleMaterial_.get();
    particleBatches_.push_back({m, first, static_cast<GLsizei>(added * 6), 0.0f});
  }
  if (particleBatches_.empty()) return;
  ensureQuadIndices(quads);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
  const std::size_t bytes = particleVertices_.size() * sizeof(ParticleVertex);
  // Orphan the buffer each frame so the driver need not wait for last frame's draw.
  if (bytes > particleVboBytes_) particleVboBytes_ = std::max(bytes, particleVboBytes_ * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleVboBytes_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), particleVertices_.data());

  const GlProgram& p = shaders_.program(ShaderKind::Particle);
  glUseProgram(p.id());
  ++stats_.programSwitches;
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  for (const ParticleBatch& b : particleBatches_) {
    const Material& m = *b.material;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, cache_.texture(m.mainTexture));
    glUniform1f(p.location(Uniform::Textured), m.mainTexture ? 1.0f : 0.0f);
    glUniform4fv(p.location(Uniform::Colour), 1, glm::value_ptr(m.colour));
    glUniform1f(p.location(Uniform::BendOn), m.bends() ? 1.0f : 0.0f);
    glUniform1f(p.location(Uniform::Halo), b.halo);
    b.halo > 0.0f ? glDisable(GL_DEPTH_TEST) : glEnable(GL_DEPTH_TEST);
    applyBlend(m.blend == BlendMode::Opaque ? BlendMode::Additive : m.blend);
    glDrawElements(GL_TRIANGLES, b.count, GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(b.first) * sizeof(std::uint32_t)));
    ++stats_.drawCalls;
    stats_.triangles += b.count / 3;
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

}  // namespace engine::render::gl
