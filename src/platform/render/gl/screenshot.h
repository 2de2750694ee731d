#pragma once
// Reading a frame back from the GL back buffer and writing it as a PNG. Reading costs several
// milliseconds and writing far more, so this runs only when a screenshot is asked for.
#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine::render::gl {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // top row first
};

// The current read buffer (call before the swap), top row first.
[[nodiscard]] Image readFramebuffer(glm::ivec2 size);
// False with `error` set when the file cannot be written.
[[nodiscard]] bool writePng(const std::filesystem::path& file, const Image& image, std::string& error);

}  // namespace engine::render::gl
