/*
 * Returns an image's texture name, or a static empty string without one.
 */
#include "platform/ui/graphic.h"

#include "platform/render/texture.h"

namespace engine::ui {

const std::string& Image::textureName() const {
  static const std::string none;
  return texture ? texture->name() : none;
}

}  // namespace engine::ui
