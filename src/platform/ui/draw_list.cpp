/*
 * Flattens a canvas tree into drawing commands and glyph quads. walk() carries the matrix and the
 * product of the group opacities down the tree and hands images and labels to image() and text(),
 * which append to the list in drawing order. Glyph commands hold no quads, just a range in the
 * shared glyph vector. Looking up glyphs can change the atlas, so buildDrawList() settles the
 * atlas first, with a second walk if need be, and then scales the texture coordinates.
 */
#include "platform/ui/draw_list.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

#include "platform/core/node.h"
#include "platform/ui/canvas.h"
#include "platform/ui/font.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_group.h"

namespace engine::ui {
namespace {

constexpr float kInvisible = 0.002f;
constexpr float kCaretWidth = 3.0f;

struct Builder {
  Canvas& canvas;
  DrawList& out;
  Font& font;

  static glm::vec4 faded(glm::vec4 c, float alpha) { return {c.r, c.g, c.b, c.a * alpha}; }

  void image(const Image& img, const RectTransform& rt, const glm::mat4& m, float alpha) {
    const glm::vec4 color = faded(img.tintedColor(), alpha);
    // An image with a transparent fill is still drawn when its outline can be seen.
    if (color.a <= kInvisible && (img.outlineWidth <= 0.0f || img.outlineColor.a * alpha <= kInvisible)) return;
    DrawCommand c;
    c.kind = DrawKind::Rect;
    c.world = m;
    c.color = color;
    c.colorBottom = img.gradient ? faded(img.gradientBottom * img.tint, alpha) : color;
    const Rect r = rt.rect();
    c.rectMin = r.min;
    c.rectMax = r.max;
    const glm::vec2 s = r.size();
    // Beyond half the shorter side the corners would overlap: on a 100 × 40 rectangle a radius of
    // 30 becomes 20.
    c.cornerRadius = std::clamp(img.cornerRadius, 0.0f, std::min(s.x, s.y) * 0.5f);
    c.outlineWidth = img.outlineWidth;
    c.outlineColor = faded(img.outlineColor, alpha * img.tint.a);
    c.texture = img.texture.get();
    out.commands.push_back(c);
  }

  void text(Text& label, const glm::mat4& m, float alpha) {
    const glm::vec4 color = faded(label.tintedColor(), alpha);
    if (color.a <= kInvisible || label.text().empty()) return;
    const TextLayout& layout = label.layout();
    const int layoutPx = Font::clampPixelSize(static_cast<float>(label.fontSize));
    // Rasterise at the window's resolution so text stays sharp at any window size.
    const int rasterPx = Font::clampPixelSize(static_cast<float>(label.fontSize) * std::max(canvas.scaleFactor(), 0.5f));
    // Turns raster pixels back into the label's units. With a font size of 40 and a scale of 1.5,
    // and neither size clamped, glyphs are rasterised at 60 and a bitmap 30 texels wide covers 20
    // units.
    const float toLocal = static_cast<float>(layoutPx) / static_cast<float>(rasterPx);
    const auto first = static_cast<std::uint32_t>(out.glyphs.size());
    for (const LaidGlyph& lg : layout.glyphs) {
      const AtlasGlyph* g = font.glyph(lg.cp, rasterPx, label.bold);
      // Glyphs without a bitmap add no quad, so the range is counted from the vector below and not
      // from the layout.
      if (!g || g->width == 0 || g->height == 0) continue;
      GlyphQuad q;
      // bearingY runs up from the baseline to the top of the bitmap. A bearing of 30 with a height
      // of 40 spans from 10 below the baseline to 30 above it.
      q.min = {lg.x + g->bearingX * toLocal, lg.baseline + (g->bearingY - static_cast<float>(g->height)) * toLocal};
      q.max = {lg.x + (g->bearingX + static_cast<float>(g->width)) * toLocal, lg.baseline + g->bearingY * toLocal};
      // Atlas texels for now; normalised once the atlas has stopped growing for this frame.
      q.uv0 = {static_cast<float>(g->x), static_cast<float>(g->y + g->height)};
      q.uv1 = {static_cast<float>(g->x + g->width), static_cast<float>(g->y)};
      out.glyphs.push_back(q);
    }
    const auto count = static_cast<std::uint32_t>(out.glyphs.size()) - first;
    if (count == 0) return;
    // The shadow uses the same quads as the label and is pushed first, so it lies underneath.
    if (label.shadowColor.a * alpha > kInvisible) {
      DrawCommand s;
      s.kind = DrawKind::Glyphs;
      // Multiplied on the right, the offset is in the label's own units and turns with the label.
      s.world = m * glm::translate(glm::mat4(1.0f), glm::vec3(label.shadowOffset, 0.0f));
      s.color = faded(label.shadowColor, alpha * label.tint.a);
      s.firstGlyph = first;
      s.glyphCount = count;
      out.commands.push_back(s);
    }
    DrawCommand c;
    c.kind = DrawKind::Glyphs;
    c.world = m;
    c.color = color;
    c.firstGlyph = first;
    c.glyphCount = count;
    out.commands.push_back(c);
  }

  void bar(const glm::mat4& m, glm::vec2 min, glm::vec2 max, glm::vec4 color) {
    DrawCommand c;
    c.kind = DrawKind::Rect;
    c.world = m;
    c.color = c.colorBottom = color;
    c.rectMin = min;
    c.rectMax = max;
    out.commands.push_back(c);
  }

  // Caret and composition underline, drawn over the entry's label.
  void entry(const InputField& field, float alpha) {
    Text* label = field.label();
    if (!label || !field.isFocused() || !label->node().activeInHierarchy()) return;
    const glm::mat4 m = canvas.nodeToCanvas(label->node());
    const glm::vec4 color = faded(label->color, alpha);
    const std::size_t caretByte = field.caret();
    // The composition occupies the bytes from the caret on, so the underline runs between those
    // two caret positions. It is kept at least one unit wide, so it shows even where both fall on
    // the same spot.
    if (!field.composition().empty()) {
      const glm::vec3 a = label->caret(caretByte);
      const glm::vec3 b = label->caret(caretByte + field.composition().size());
      bar(m, {a.x, a.y - 2.0f}, {std::max(b.x, a.x + 1.0f), a.y}, color);
    }
    if (field.caretVisible()) {
      const glm::vec3 c = label->caret(caretByte + field.composition().size());
      bar(m, {c.x - kCaretWidth * 0.5f, c.y}, {c.x + kCaretWidth * 0.5f, c.y + c.z}, color);
    }
  }

  // Returning early drops the whole subtree. Opacity multiplies on the way down and no factor
  // exceeds 1, so nothing below an invisible node could show again. Two nested groups at 0.5 draw
  // their content at 0.25.
  void walk(Node& n, const glm::mat4& parent, bool isRoot, float alpha) {
    if (!n.activeSelf()) return;
    if (auto* g = n.getComponent<UIGroup>(); g && g->enabled()) alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
    if (alpha <= kInvisible) return;
    const glm::mat4 m = isRoot ? parent : parent * n.localMatrix();
    // Held back until the children are drawn, so the caret lands on top when the label is one of
    // them.
    const InputField* field = nullptr;
    if (const auto* rt = n.getComponent<RectTransform>()) {
      for (const auto& comp : n.components()) {
        if (!comp->enabled() || !comp->alive()) continue;
        if (auto* img = dynamic_cast<Image*>(comp.get())) image(*img, *rt, m, alpha);
        else if (auto* label = dynamic_cast<Text*>(comp.get())) text(*label, m, alpha);
        else if (auto* f = dynamic_cast<InputField*>(comp.get())) field = f;
      }
    }
    for (const auto& child : n.children()) walk(*child, m, false, alpha);
    if (field) entry(*field, alpha);
  }
};

}  // namespace

void buildDrawList(Canvas& canvas, DrawList& out) {
  Font& font = Font::shared();
  // Quads gathered before the atlas was emptied point at texels that no longer hold their glyphs,
  // so the list is built again from nothing. The limit of two keeps a frame from looping here.
  for (int attempt = 0; attempt < 2; ++attempt) {
    out.clear();
    const std::uint64_t generation = font.atlas().generation();
    Builder b{canvas, out, font};
    b.walk(canvas.node(), glm::mat4(1.0f), true, 1.0f);
    if (font.atlas().generation() == generation) break;  // else the atlas was emptied mid-walk
  }
  // Read after the walk, when the size is final: texel 64 in an atlas 512 wide becomes 0.125.
  const GlyphAtlas& atlas = font.atlas();
  const glm::vec2 texels(static_cast<float>(atlas.width()), static_cast<float>(atlas.height()));
  for (GlyphQuad& q : out.glyphs) {
    q.uv0 /= texels;
    q.uv1 /= texels;
  }
  out.atlas = &atlas;
  out.viewProjection = canvas.viewProjection();
  out.canvasSize = canvas.size();
  out.pixelsPerUnit = canvas.scaleFactor();
}

}  // namespace engine::ui
