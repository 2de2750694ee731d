/*
 * Reads the current framebuffer into a top-down, opaque RGBA image and encodes such an image as
 * PNG; the read needs a current GL context, the write only the pixels.
 */
#include "platform/render/gl/screenshot.h"

#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstring>

namespace engine::render::gl {

Image readFramebuffer(glm::ivec2 size) {
  Image img;
  img.width = std::max(size.x, 0);
  img.height = std::max(size.y, 0);
  img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4);
  // A zero or negative side ends here with an empty image, which writePng refuses.
  if (img.rgba.empty()) return img;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  // GL's rows run bottom up; PNG rows top down.
  const std::size_t row = static_cast<std::size_t>(img.width) * 4;
  std::vector<std::uint8_t> tmp(row);
  // Swaps rows from the outside in: with height 5, rows 0 and 1 trade with 4 and 3, and row 2
  // stays.
  for (int y = 0; y < img.height / 2; ++y) {
    std::uint8_t* a = img.rgba.data() + static_cast<std::size_t>(y) * row;
    std::uint8_t* b = img.rgba.data() + static_cast<std::size_t>(img.height - 1 - y) * row;
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;  // the picture is opaque
  return img;
}

bool writePng(const std::filesystem::path& file, const Image& image, std::string& error) {
  if (image.width <= 0 || image.height <= 0) {
    error = "empty picture";
    return false;
  }
  std::error_code ec;
  // Passing ec keeps a filesystem error from throwing; it is not read, so success or failure is
  // decided by the write below.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (!stbi_write_png(file.string().c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace engine::render::gl
