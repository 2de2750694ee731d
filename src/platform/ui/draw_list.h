#pragma once
// What the renderer draws of a canvas: a flat list of commands in back-to-front order, rebuilt
// each frame by walking the canvas tree (active nodes only, parents before children, siblings in
// order). Everything needed is in the list; the renderer never reads components.
//
// Drawing one command:
//   clip position = list.viewProjection * command.world * (x, y, 0, 1)
// with (x, y) in the command's local units (a rectangle relative to its node's pivot, or a glyph
// quad). Blend with straight alpha (src alpha, one minus src alpha); no depth test, no culling
// (panels swing past edge-on).
//
// - DrawKind::Rect: the rectangle [rectMin, rectMax]. Fill with `color` at the top edge blending
//   to `colorBottom` at the bottom edge (equal unless the image has a gradient), multiplied by
//   `texture` (RGBA, row 0 at the top) when set, sampled at uv0 for rectMin and uv1 for rectMax.
//   Round the corners with `cornerRadius` (local units; 0 = square) and draw an inner border of
//   `outlineWidth` in `outlineColor` (0 = none); antialias the edges over about one pixel.
// - DrawKind::Glyphs: `glyphCount` quads from `glyphs[firstGlyph]`, each sampling the one-channel
//   glyph atlas (`atlas`, coverage in the red channel) as alpha, tinted by `color`.
//
// Alphas in every colour already include the opacity of every UI group above the element.
#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace engine::render {
class Texture;
}

namespace engine::ui {

class Canvas;
class GlyphAtlas;

enum class DrawKind { Rect, Glyphs };

struct GlyphQuad {
  glm::vec2 min, max;  // local units: bottom left and top right corners
  glm::vec2 uv0, uv1;  // atlas coordinates at `min` and at `max` (v grows downwards in the atlas)
};

struct DrawCommand {
  DrawKind kind = DrawKind::Rect;
  glm::mat4 world{1.0f};    // local units → canvas space
  glm::vec4 color{1.0f};
  // Rect
  glm::vec2 rectMin{0.0f}, rectMax{0.0f};
  glm::vec4 colorBottom{1.0f};
  float cornerRadius = 0.0f;
  float outlineWidth = 0.0f;
  glm::vec4 outlineColor{0.0f};
  const render::Texture* texture = nullptr;  // alive while the image holds it
  glm::vec2 uv0{0.0f, 1.0f}, uv1{1.0f, 0.0f};
  // Glyphs
  std::uint32_t firstGlyph = 0, glyphCount = 0;
};

struct DrawList {
  std::vector<DrawCommand> commands;
  std::vector<GlyphQuad> glyphs;
  const GlyphAtlas* atlas = nullptr;
  glm::mat4 viewProjection{1.0f};  // canvas space → clip space
  glm::vec2 canvasSize{0.0f};
  float pixelsPerUnit = 1.0f;       // for one-pixel antialiasing widths

  void clear() {
    commands.clear();
    glyphs.clear();
  }
};

// Fills `out` with the canvas's drawing for this frame. Keeps the vectors' capacity: a steady UI
// builds its list without allocating.
void buildDrawList(Canvas& canvas, DrawList& out);

}  // namespace engine::ui
