#include "platform/render/gl_ui/ui_renderer.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <typeinfo>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/font.h"

namespace engine::render::gl {
namespace {
constexpr float kModeColour = 0.0f, kModeImage = 1.0f, kModeGlyph = 2.0f;
}

UiRenderer::UiRenderer(ShaderLibrary& shaders, GpuCache& cache) : shaders_(shaders), cache_(cache) {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  constexpr auto stride = static_cast<GLsizei>(sizeof(Vertex));
  const auto attrib = [](GLuint index, GLint size, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
  };
  attrib(0, 3, offsetof(Vertex, position));
  attrib(1, 2, offsetof(Vertex, uv));
  attrib(2, 4, offsetof(Vertex, colour));
  attrib(3, 4, offsetof(Vertex, rect));
  attrib(4, 4, offsetof(Vertex, params));
  attrib(5, 4, offsetof(Vertex, outline));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBindVertexArray(0);
  ensureIndices(1024);
  glGenTextures(1, &atlas_);
  canvases_.reserve(8);
  vertices_.reserve(1024 * 4);
  batches_.reserve(64);
}

UiRenderer::~UiRenderer() {
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &vbo_);
  glDeleteBuffers(1, &ibo_);
  glDeleteTextures(1, &atlas_);
}

void UiRenderer::ensureIndices(std::size_t quads) {
  indexQuads_ = growQuadIndices(vao_, ibo_, quads, indexQuads_);
}

void UiRenderer::collectCanvases(Node& node) {
  if (!node.activeSelf()) return;
  for (const auto& c : node.components()) {
    const Component& component = *c;
    if (c->alive() && c->enabled() && typeid(component) == typeid(ui::Canvas)) {
      canvases_.push_back(static_cast<ui::Canvas*>(c.get()));
      return;  // the canvas draws its whole subtree
    }
  }
  for (const auto& child : node.children()) collectCanvases(*child);
}

GLuint UiRenderer::atlasTexture(const ui::GlyphAtlas& atlas) {
  if (atlas.revision() == atlasRevision_ && atlasSize_ == glm::ivec2(atlas.width(), atlas.height())) return atlas_;
  glBindTexture(GL_TEXTURE_2D, atlas_);
  // One byte per texel: rows are not padded to four bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (atlasSize_ != glm::ivec2(atlas.width(), atlas.height())) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width(), atlas.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas.pixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    atlasSize_ = {atlas.width(), atlas.height()};
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, atlas.width(), atlas.height(), GL_RED, GL_UNSIGNED_BYTE,
                    atlas.pixels().data());
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  atlasRevision_ = atlas.revision();
  return atlas_;
}

void UiRenderer::addQuad(const glm::mat4& world, const glm::vec2 corners[4], const glm::vec2 uvs[4],
                         const glm::vec4 colours[4], const glm::vec4& rect, const glm::vec4& params,
                         const glm::vec4& outline, GLuint texture) {
  const glm::vec2 centre(rect.x, rect.y);
  for (int i = 0; i < 4; ++i) {
    const glm::vec3 p = glm::vec3(world * glm::vec4(corners[i], 0.0f, 1.0f));
    vertices_.push_back({p, uvs[i], colours[i], glm::vec4(corners[i] - centre, rect.z, rect.w), params, outline});
  }
  const auto quad = static_cast<GLsizei>(vertices_.size() / 4 - 1);
  if (batches_.empty() || batches_.back().texture != texture) {
    // A colour-only quad samples nothing, so it joins whatever batch is open.
    if (!batches_.empty() && params.z == kModeColour) texture = batches_.back().texture;
    else batches_.push_back({texture, quad * 6, 0});
  }
  batches_.back().indexCount += 6;
}

void UiRenderer::appendRect(const ui::DrawCommand& c) {
  const glm::vec2 lo = c.rectMin, hi = c.rectMax;
  if (hi.x <= lo.x || hi.y <= lo.y) return;
  const glm::vec2 corners[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
  const glm::vec2 uvs[4] = {{c.uv0.x, c.uv0.y}, {c.uv1.x, c.uv0.y}, {c.uv1.x, c.uv1.y}, {c.uv0.x, c.uv1.y}};
  const glm::vec4 colours[4] = {c.colorBottom, c.colorBottom, c.color, c.color};
  const glm::vec2 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
  const float mode = c.texture ? kModeImage : kModeColour;
  const GLuint tex = c.texture ? cache_.texture(c.texture) : cache_.white();
  const float square = c.cornerRadius <= 0.0f && c.outlineWidth <= 0.0f ? 1.0f : 0.0f;
  addQuad(c.world, corners, uvs, colours, {centre, half}, {c.cornerRadius, c.outlineWidth, mode, square},
          c.outlineColor, tex);
}

void UiRenderer::appendGlyphs(const ui::DrawCommand& c, const ui::DrawList& list) {
  if (!list.atlas) return;
  const GLuint tex = atlasTexture(*list.atlas);
  const glm::vec4 colours[4] = {c.color, c.color, c.color, c.color};
  const auto end = std::min<std::size_t>(c.firstGlyph + c.glyphCount, list.glyphs.size());
  for (std::size_t i = c.firstGlyph; i < end; ++i) {
    const ui::GlyphQuad& g = list.glyphs[i];
    const glm::vec2 corners[4] = {{g.min.x, g.min.y}, {g.max.x, g.min.y}, {g.max.x, g.max.y}, {g.min.x, g.max.y}};
    const glm::vec2 uvs[4] = {{g.uv0.x, g.uv0.y}, {g.uv1.x, g.uv0.y}, {g.uv1.x, g.uv1.y}, {g.uv0.x, g.uv1.y}};
    addQuad(c.world, corners, uvs, colours, glm::vec4(0.0f), {0.0f, 0.0f, kModeGlyph, 0.0f}, glm::vec4(0.0f), tex);
  }
}

void UiRenderer::drawCanvas(ui::Canvas& canvas) {
  ui::buildDrawList(canvas, list_);
  vertices_.clear();
  batches_.clear();
  for (const ui::DrawCommand& c : list_.commands) {
    if (c.kind == ui::DrawKind::Rect) appendRect(c);
    else appendGlyphs(c, list_);
  }
  if (batches_.empty()) return;
  const std::size_t quads = vertices_.size() / 4;
  quads_ += static_cast<int>(quads);
  ensureIndices(quads);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const std::size_t bytes = vertices_.size() * sizeof(Vertex);
  if (bytes > vboBytes_) vboBytes_ = std::max(bytes, vboBytes_ * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboBytes_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
  const GlProgram& p = shaders_.program(ShaderKind::UI);
  glUseProgram(p.id());
  glUniformMatrix4fv(p.location(Uniform::Transform), 1, GL_FALSE, glm::value_ptr(list_.viewProjection));
  glActiveTexture(GL_TEXTURE0);
  for (const Batch& b : batches_) {
    glBindTexture(GL_TEXTURE_2D, b.texture);
    glDrawElements(GL_TRIANGLES, b.indexCount, GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(b.firstIndex) * sizeof(std::uint32_t)));
    ++drawCalls_;
  }
}

void UiRenderer::render(Scene& scene, glm::ivec2 viewport) {
  drawCalls_ = 0;
  quads_ = 0;
  canvases_.clear();
  collectCanvases(scene.root());
  if (canvases_.empty()) return;
  // Insertion sort: stable, and unlike std::stable_sort it never asks for a buffer.
  for (std::size_t i = 1; i < canvases_.size(); ++i)
    for (std::size_t j = i; j > 0 && canvases_[j]->sortingOrder() < canvases_[j - 1]->sortingOrder(); --j)
      std::swap(canvases_[j], canvases_[j - 1]);
  glViewport(0, 0, viewport.x, viewport.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  for (ui::Canvas* canvas : canvases_) {
    if (canvas->screenSize() != viewport) canvas->setScreenSize(viewport);
    drawCanvas(*canvas);
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace engine::render::gl
