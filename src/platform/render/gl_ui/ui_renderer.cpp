/*
 * Redraws the scene's canvases once per render() call, pairing the canvas at each place in the
 * sorted order with the slot of the same index. drawCanvas() fills the scratch list_ and goes
 * through build() only if that list differs from the one the slot was built from; then it draws
 * the slot's batches. During build(), the append methods feed addQuad(), which writes to the
 * shared vertices_ and to the slot's batches through batches_, so that pointer must be set before
 * anything is appended. Textures are looked up at draw time, so pixel changes need no rebuild.
 */
#include "platform/render/gl_ui/ui_renderer.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <typeinfo>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/font.h"
#include "platform/ui/screen_cover.h"

namespace engine::render::gl {
namespace {
// Stored in params.z of each vertex; addQuad() also reads it to decide whether a quad needs a
// batch of its own.
constexpr float kModeColour = 0.0f, kModeImage = 1.0f, kModeGlyph = 2.0f;

// A field missing from this comparison would let a change in it go undrawn. Floats are compared
// exactly, so a NaN costs a rebuild on each frame but never leaves an old picture.
bool sameCommand(const ui::DrawCommand& a, const ui::DrawCommand& b) {
  return a.kind == b.kind && a.world == b.world && a.color == b.color && a.rectMin == b.rectMin &&
         a.rectMax == b.rectMax && a.colorBottom == b.colorBottom && a.cornerRadius == b.cornerRadius &&
         a.outlineWidth == b.outlineWidth && a.outlineColor == b.outlineColor && a.texture == b.texture &&
         a.uv0 == b.uv0 && a.uv1 == b.uv1 && a.firstGlyph == b.firstGlyph && a.glyphCount == b.glyphCount;
}

bool sameGlyph(const ui::GlyphQuad& a, const ui::GlyphQuad& b) {
  return a.min == b.min && a.max == b.max && a.uv0 == b.uv0 && a.uv1 == b.uv1;
}

// Whether two draw lists make the same vertex stream and draws (texture contents aside, which are
// looked up when drawing).
bool sameDrawing(const ui::DrawList& a, const ui::DrawList& b) {
  // The four-iterator std::equal also compares lengths, so a list that is merely a prefix of the
  // other does not match.
  return a.atlas == b.atlas && a.viewProjection == b.viewProjection &&
         std::equal(a.commands.begin(), a.commands.end(), b.commands.begin(), b.commands.end(), sameCommand) &&
         std::equal(a.glyphs.begin(), a.glyphs.end(), b.glyphs.begin(), b.glyphs.end(), sameGlyph);
}

}  // namespace

// ibo_ must exist before ensureIndices(), because that call creates slot 0, whose vertex array
// records the index buffer.
UiRenderer::UiRenderer(ShaderLibrary& shaders, GpuCache& cache) : shaders_(shaders), cache_(cache) {
  glGenBuffers(1, &ibo_);
  slots_.reserve(8);
  ensureIndices(1024);
  glGenTextures(1, &atlas_);
  canvases_.reserve(8);
  vertices_.reserve(1024 * 4);
}

// Slot has no destructor that frees its GL names, so they are deleted here, which needs the
// context to be current.
UiRenderer::~UiRenderer() {
  for (const auto& s : slots_) {
    glDeleteVertexArrays(1, &s->vao);
    glDeleteBuffers(1, &s->vbo);
  }
  glDeleteBuffers(1, &ibo_);
  glDeleteTextures(1, &atlas_);
}

// Creates slots up to the index on demand. They are held by pointer, so a Slot& stays valid when
// the vector grows.
UiRenderer::Slot& UiRenderer::slot(std::size_t index) {
  while (slots_.size() <= index) {
    auto s = std::make_unique<Slot>();
    glGenVertexArrays(1, &s->vao);
    glGenBuffers(1, &s->vbo);
    glBindVertexArray(s->vao);
    // glVertexAttribPointer records the buffer bound at that moment, so the slot's own vbo has to
    // be bound before the attributes are set.
    glBindBuffer(GL_ARRAY_BUFFER, s->vbo);
    constexpr auto stride = static_cast<GLsizei>(sizeof(Vertex));
    const auto attrib = [](GLuint i, GLint size, std::size_t offset) {
      glEnableVertexAttribArray(i);
      glVertexAttribPointer(i, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset));
    };
    attrib(0, 3, offsetof(Vertex, position));
    attrib(1, 2, offsetof(Vertex, uv));
    attrib(2, 4, offsetof(Vertex, colour));
    attrib(3, 4, offsetof(Vertex, rect));
    attrib(4, 4, offsetof(Vertex, params));
    attrib(5, 4, offsetof(Vertex, outline));
    // Every slot shares the one index buffer; growing it keeps its name, so the slots keep it too.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    // The index buffer binding belongs to the vertex array, so it is unbound before other code can
    // bind a different one into it.
    glBindVertexArray(0);
    s->batches.reserve(64);
    slots_.push_back(std::move(s));
  }
  return *slots_[index];
}

void UiRenderer::ensureIndices(std::size_t quads) {
  indexQuads_ = growQuadIndices(slot(0).vao, ibo_, quads, indexQuads_);
}

// An inactive node hides its whole subtree, but a disabled canvas does not: the search goes on
// into its children. The typeid test matches ui::Canvas exactly, not classes derived from it.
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
  // New storage is needed only when the size changes; a new revision of the same size overwrites
  // the texels in place. The filter is set because GL's default minifying filter expects mipmaps,
  // and without them the texture would be incomplete.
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

// Corners are transformed here rather than in a uniform, so quads with different world matrices
// can share a draw call. A colour quad, image A, another colour quad and image A again give two
// batches: 6 indices from 0, then 18 from 6.
void UiRenderer::addQuad(const glm::mat4& world, const glm::vec2 corners[4], const glm::vec2 uvs[4],
                         const glm::vec4 colours[4], const glm::vec4& rect, const glm::vec4& params,
                         const glm::vec4& outline, Source source) {
  const glm::vec2 centre(rect.x, rect.y);
  for (int i = 0; i < 4; ++i) {
    const glm::vec3 p = glm::vec3(world * glm::vec4(corners[i], 0.0f, 1.0f));
    vertices_.push_back({p, uvs[i], colours[i], glm::vec4(corners[i] - centre, rect.z, rect.w), params, outline});
  }
  // The quad just added is the last one: with 12 vertices it is quad 2, and its indices start at
  // 12.
  const auto quad = static_cast<GLsizei>(vertices_.size() / 4 - 1);
  if (batches_->empty() || !(batches_->back().source == source)) {
    // A colour-only quad samples nothing, so it joins whatever batch is open.
    if (batches_->empty() || params.z != kModeColour) batches_->push_back({source, quad * 6, 0});
  }
  batches_->back().indexCount += 6;
}

// Skips rectangles with no area. From (10, 20) to (110, 60) the centre is (60, 40) and the half
// size (50, 20), so the first corner's offset is (-50, -20). The first two corners lie at the
// lower y and take colorBottom, which makes the vertical gradient.
void UiRenderer::appendRect(const ui::DrawCommand& c) {
  const glm::vec2 lo = c.rectMin, hi = c.rectMax;
  if (hi.x <= lo.x || hi.y <= lo.y) return;
  const glm::vec2 corners[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
  const glm::vec2 uvs[4] = {{c.uv0.x, c.uv0.y}, {c.uv1.x, c.uv0.y}, {c.uv1.x, c.uv1.y}, {c.uv0.x, c.uv1.y}};
  const glm::vec4 colours[4] = {c.colorBottom, c.colorBottom, c.color, c.color};
  const glm::vec2 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
  const float mode = c.texture ? kModeImage : kModeColour;
  const float square = c.cornerRadius <= 0.0f && c.outlineWidth <= 0.0f ? 1.0f : 0.0f;
  addQuad(c.world, corners, uvs, colours, {centre, half}, {c.cornerRadius, c.outlineWidth, mode, square},
          c.outlineColor, Source{c.texture, false});
}

void UiRenderer::appendGlyphs(const ui::DrawCommand& c, const ui::DrawList& list) {
  if (!list.atlas) return;
  const glm::vec4 colours[4] = {c.color, c.color, c.color, c.color};
  // The run is cut at the end of the glyph array: first 5 and count 10 out of 12 glyphs draws 5 to
  // 11, and a start past the end draws nothing.
  const auto end = std::min<std::size_t>(c.firstGlyph + c.glyphCount, list.glyphs.size());
  for (std::size_t i = c.firstGlyph; i < end; ++i) {
    const ui::GlyphQuad& g = list.glyphs[i];
    const glm::vec2 corners[4] = {{g.min.x, g.min.y}, {g.max.x, g.min.y}, {g.max.x, g.max.y}, {g.min.x, g.max.y}};
    const glm::vec2 uvs[4] = {{g.uv0.x, g.uv0.y}, {g.uv1.x, g.uv0.y}, {g.uv1.x, g.uv1.y}, {g.uv0.x, g.uv1.y}};
    addQuad(c.world, corners, uvs, colours, glm::vec4(0.0f), {0.0f, 0.0f, kModeGlyph, 0.0f}, glm::vec4(0.0f),
            Source{nullptr, true});
  }
}

GLuint UiRenderer::textureOf(const Source& source, const ui::DrawList& list) {
  if (source.glyphs) return list.atlas ? atlasTexture(*list.atlas) : cache_.white();
  return source.texture ? cache_.texture(source.texture) : cache_.white();
}

void UiRenderer::build(Slot& slot) {
  vertices_.clear();
  slot.batches.clear();
  batches_ = &slot.batches;
  for (const ui::DrawCommand& c : slot.list.commands) {
    if (c.kind == ui::DrawKind::Rect) appendRect(c);
    else appendGlyphs(c, slot.list);
  }
  batches_ = nullptr;
  slot.quads = static_cast<int>(vertices_.size() / 4);
  // Set before the early return, so an empty canvas also counts as built and is not rebuilt while
  // it stays empty.
  slot.built = true;
  if (slot.batches.empty()) return;
  ensureIndices(static_cast<std::size_t>(slot.quads));
  glBindBuffer(GL_ARRAY_BUFFER, slot.vbo);
  const std::size_t bytes = vertices_.size() * sizeof(Vertex);
  // Grows at least twofold to keep reallocations rare: from 1000 bytes, a need of 1200 gives 2000
  // and a need of 3000 gives 3000.
  if (bytes > slot.vboBytes) slot.vboBytes = std::max(bytes, slot.vboBytes * 2);
  // Orphaned first, so the driver need not wait for a draw still reading the old stream.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(slot.vboBytes), nullptr, GL_DYNAMIC_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
  ++uploads_;
}

void UiRenderer::drawCanvas(ui::Canvas& canvas, Slot& slot, bool hiddenDropped) {
  ui::buildDrawList(canvas, list_);
  // A cover of one flat colour is a clear: a frame that shows only it (the launch's first) needs no
  // program, whose first draw costs a software renderer more than the rest of such a frame.
  if (hiddenDropped && ui::dropHidden(list_) && list_.commands.front().color == list_.commands.front().colorBottom) {
    const glm::vec4& c = list_.commands.front().color;
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT);
    // Removed before the comparison below, so the cover is not drawn a second time as a quad. The
    // clear itself runs whether or not the slot is rebuilt.
    list_.commands.erase(list_.commands.begin());
  }
  if (!slot.built || !sameDrawing(list_, slot.list)) {
    // Swapped, not copied: the slot keeps this frame's list, the scratch list gets the old storage.
    std::swap(list_, slot.list);
    build(slot);
  }
  if (slot.batches.empty()) return;
  quads_ += slot.quads;
  // Bound after build(), which may create or grow buffers through slot 0's vertex array.
  glBindVertexArray(slot.vao);
  const GlProgram& p = shaders_.program(ShaderKind::UI);
  glUseProgram(p.id());
  // Read from the slot's list, since after a swap list_ holds the previous drawing.
  glUniformMatrix4fv(p.location(Uniform::Transform), 1, GL_FALSE, glm::value_ptr(slot.list.viewProjection));
  glActiveTexture(GL_TEXTURE0);
  for (const Batch& b : slot.batches) {
    // textureOf() may bind the atlas to upload it; as an argument it runs first, so this bind has
    // the last word.
    glBindTexture(GL_TEXTURE_2D, textureOf(b.source, slot.list));
    glDrawElements(GL_TRIANGLES, b.indexCount, GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(b.firstIndex) * sizeof(std::uint32_t)));
    ++drawCalls_;
  }
}

void UiRenderer::render(Scene& scene, glm::ivec2 viewport, bool hiddenDropped) {
  // Reset before the early return, so a frame without canvases reports zeros.
  drawCalls_ = 0;
  quads_ = 0;
  uploads_ = 0;
  canvases_.clear();
  collectCanvases(scene.root());
  if (canvases_.empty()) return;
  // Insertion sort: stable, and unlike std::stable_sort it never asks for a buffer.
  for (std::size_t i = 1; i < canvases_.size(); ++i)
    for (std::size_t j = i; j > 0 && canvases_[j]->sortingOrder() < canvases_[j - 1]->sortingOrder(); --j)
      std::swap(canvases_[j], canvases_[j - 1]);
  glViewport(0, 0, viewport.x, viewport.y);
  // Without depth testing, later quads and canvases simply paint over earlier ones.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque: 0.5 over 1 gives 0.5 + 0.5 =
  // 1, where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  for (std::size_t i = 0; i < canvases_.size(); ++i) {
    ui::Canvas& canvas = *canvases_[i];
    // Done before the draw list is built, so the list is made for this viewport.
    if (canvas.screenSize() != viewport) canvas.setScreenSize(viewport);
    drawCanvas(canvas, slot(i), hiddenDropped);
  }
  glDisable(GL_BLEND);
  // Depth writes are turned back on because the mask also blocks clearing the depth buffer.
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace engine::render::gl
