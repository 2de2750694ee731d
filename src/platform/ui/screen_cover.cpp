#include "platform/ui/screen_cover.h"

#include <algorithm>
#include <iterator>

namespace engine::ui {
namespace {

bool coversAlone(const DrawCommand& c, const glm::mat4& viewProjection) {
  // Square and borderless: drawn without the soft edge the other rectangles get.
  if (c.kind != DrawKind::Rect || c.texture || c.cornerRadius > 0.0f || c.outlineWidth > 0.0f) return false;
  if (c.color.a < 1.0f || c.colorBottom.a < 1.0f) return false;
  const glm::mat4 m = viewProjection * c.world;
  // Only a rectangle kept square to the screen is judged; a turned or tilted one never covers.
  if (m[0][1] != 0.0f || m[1][0] != 0.0f || m[0][3] != 0.0f || m[1][3] != 0.0f || m[3][3] == 0.0f) return false;
  const glm::vec4 a = m * glm::vec4(c.rectMin, 0.0f, 1.0f), b = m * glm::vec4(c.rectMax, 0.0f, 1.0f);
  const glm::vec2 p(a.x / a.w, a.y / a.w), q(b.x / b.w, b.y / b.w);
  constexpr float kSlack = 1e-5f;  // rounding in the canvas's matrices
  return std::min(p.x, q.x) <= -1.0f + kSlack && std::max(p.x, q.x) >= 1.0f - kSlack &&
         std::min(p.y, q.y) <= -1.0f + kSlack && std::max(p.y, q.y) >= 1.0f - kSlack;
}

}  // namespace

std::optional<std::size_t> lastCover(const DrawList& list) {
  for (std::size_t i = list.commands.size(); i-- > 0;)
    if (coversAlone(list.commands[i], list.viewProjection)) return i;
  return std::nullopt;
}

bool dropHidden(DrawList& list) {
  const auto cover = lastCover(list);
  if (!cover) return false;
  // Glyph commands name their quads by index, so the glyphs stay as they are.
  list.commands.erase(list.commands.begin(), list.commands.begin() + static_cast<std::ptrdiff_t>(*cover));
  return true;
}

}  // namespace engine::ui
