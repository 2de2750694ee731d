#pragma once
// RGBA8 textures with a name (the game swaps textures by name) and the GPU sampling they want.
#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::render {

// A square tile of glowing grid lines: `lines` lines across each axis, `lineWidth` as a fraction of
// a cell, a soft glow around each line fading into `fill`. Tiles seamlessly with Repeat.
struct GridStyle {
  int size = 256;
  int lines = 4;
  float lineWidth = 0.04f;
  float glowWidth = 0.18f;
  glm::vec4 line{1.0f};
  glm::vec4 glow{0.6f, 0.8f, 1.0f, 1.0f};
  glm::vec4 fill{0.05f, 0.05f, 0.08f, 1.0f};
};
// What a grid tile paints, kept on its texture so a shader can work the grid out instead of reading
// it; `mean` is the tile's average colour, what its mip chain ends in.
struct GridTile {
  GridStyle style;
  glm::vec4 mean{0.0f};
};

enum class TextureWrap { Repeat, Clamp };
enum class TextureFilter { Nearest, Linear, Trilinear };

// Made with std::make_shared, a texture lets the GPU cache tell when it is gone, and the cache then
// drops the CPU copy of its pixels once the GL holds them.
class Texture : public std::enable_shared_from_this<Texture> {
 public:
  Texture(std::string name, int width, int height);
  Texture(std::string name, int width, int height, std::vector<std::uint8_t> rgba);

  [[nodiscard]] const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  // Empty once released, but for a grid tile's: those are painted again from its style on demand
  // (on the thread that reads them; a tile is read by one thread at a time).
  [[nodiscard]] const std::vector<std::uint8_t>& pixels() const;

  // Writes one pixel (components in [0, 1]); call `markChanged()` after a batch of writes. Does
  // nothing once the pixels were released: set `keepPixels` on a texture edited after it is drawn.
  void setPixel(int x, int y, const glm::vec4& rgba);
  // Transparent black once the pixels were released.
  [[nodiscard]] glm::vec4 pixel(int x, int y) const;
  void markChanged() { ++revision_; }

  TextureWrap wrap = TextureWrap::Repeat;
  TextureFilter filter = TextureFilter::Trilinear;
  bool keepPixels = false;
  std::optional<GridTile> grid;  // set on a grid tile

  // Frees the CPU copy unless `keepPixels`: for a GPU cache whose upload lives as long as the
  // texture (the copy is its only reader). The pixels are a cache of what the GL holds, hence const.
  void releasePixels() const;
  [[nodiscard]] bool hasPixels() const { return !pixels_.empty() || grid.has_value(); }
  // The CPU copy's bytes held right now.
  [[nodiscard]] std::size_t heldPixelBytes() const { return pixels_.capacity(); }

  [[nodiscard]] std::uint64_t id() const { return id_; }
  [[nodiscard]] std::uint64_t revision() const { return revision_; }

 private:
  std::string name_;
  int width_;
  int height_;
  mutable std::vector<std::uint8_t> pixels_;
  std::uint64_t id_;
  std::uint64_t revision_ = 0;
};

// One colour everywhere.
[[nodiscard]] std::shared_ptr<Texture> makeSolidTexture(std::string name, const glm::vec4& rgba, int size = 4);

// Released from the start (see `pixels`): a tunnel that works the grid out never needs them.
[[nodiscard]] std::shared_ptr<Texture> makeGridTexture(std::string name, const GridStyle& style = {});

}  // namespace engine::render
