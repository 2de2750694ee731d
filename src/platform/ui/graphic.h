#pragma once
// Drawable UI elements: the shared colour and pointer-target flag, and images (solid, textured or
// rounded panels). Text labels are in text.h.
#include <glm/glm.hpp>

#include <memory>
#include <string>

#include "platform/core/component.h"

namespace engine::render {
class Texture;
}

namespace engine::ui {

class Graphic : public Component {
 public:
  glm::vec4 color{1.0f};
  // Whether taps on this element stop here (and go to it or its ancestors).
  bool raycastTarget = true;

  // Colour multiplier set by a button's transition (pressed, disabled); not a scene value.
  glm::vec4 tint{1.0f};
  [[nodiscard]] glm::vec4 tintedColor() const { return color * tint; }
};

class Image : public ComponentOf<Image, Graphic> {
 public:
  [[nodiscard]] std::string_view typeName() const override { return "Image"; }

  // An RGBA texture drawn over the rectangle (row 0 at the top), tinted by the colour; none: the
  // colour alone.
  std::shared_ptr<const render::Texture> texture;
  // Rounded corners, in the element's units (0: square). Clamped to half the shorter side.
  float cornerRadius = 0.0f;
  // A border drawn inside the edge (0: none).
  float outlineWidth = 0.0f;
  glm::vec4 outlineColor{1.0f};
  // A vertical gradient: `color` at the top fading to `gradientBottom` at the bottom.
  bool gradient = false;
  glm::vec4 gradientBottom{1.0f};

  [[nodiscard]] const std::string& textureName() const;
};

}  // namespace engine::ui
