/*
 * Holds RGBA8 pixels on the CPU as a copy that can be dropped, and paints glowing grid tiles. A
 * grid tile carries its style, so pixels() can paint it again after a release; other textures stay
 * empty from then on. The pixel accessors call pixels() before they index the buffer, which brings
 * a released tile back first. makeGridTexture paints through the painted cache, averages the
 * result, attaches the style and then releases.
 */
#include "platform/render/texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/render/painted_cache.h"

namespace engine::render {
namespace {
std::uint64_t nextTextureId() {
  // Relaxed order is enough: ids only have to differ, and nothing else is published through the
  // counter.
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
std::vector<std::uint8_t> paintGridTile(const std::string& name, const GridStyle& style);
}  // namespace

Texture::Texture(std::string name, int width, int height)
    : Texture(std::move(name), width, height,
              std::vector<std::uint8_t>(static_cast<std::size_t>(std::max(width, 1) * std::max(height, 1)) * 4, 255)) {}

Texture::Texture(std::string name, int width, int height, std::vector<std::uint8_t> rgba)
    : name_(std::move(name)), width_(std::max(width, 1)), height_(std::max(height, 1)), pixels_(std::move(rgba)),
      id_(nextTextureId()) {
  // A short buffer is padded with 255 and a long one cut, so the indexing below can rely on width
  // × height × 4 bytes.
  pixels_.resize(static_cast<std::size_t>(width_ * height_) * 4, 255);
}

const std::vector<std::uint8_t>& Texture::pixels() const {
  if (pixels_.empty() && grid) pixels_ = paintGridTile(name_, grid->style);
  return pixels_;
}

void Texture::setPixel(int x, int y, const glm::vec4& rgba) {
  // pixels() is called for its side effect too: it refills a released grid tile before pixels_ is
  // indexed directly.
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels().empty()) return;
  std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  for (int i = 0; i < 4; ++i) p[i] = toByte(rgba[i]);
}

glm::vec4 Texture::pixel(int x, int y) const {
  if (pixels().empty()) return glm::vec4(0.0f);
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
}

void Texture::releasePixels() const {
  // Swapped out: `pixels_ = {}` would take the initializer-list assignment and keep the capacity.
  if (!keepPixels) std::vector<std::uint8_t>().swap(pixels_);
}

std::shared_ptr<Texture> makeSolidTexture(std::string name, const glm::vec4& rgba, int size) {
  auto t = std::make_shared<Texture>(std::move(name), size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) t->setPixel(x, y, rgba);
  t->markChanged();
  return t;
}

namespace {

// One pixel of the grid tile; the tile is `n` pixels across.
glm::vec4 gridPixel(const GridStyle& style, int n, int x, int y) {
  const float cells = static_cast<float>(std::max(style.lines, 1));
  // Distance (in cells) to the nearest grid line along one axis.
  auto lineDistance = [&](int i) {
    // Sampled at the pixel centre. With n = 256 and 4 lines a cell is 64 pixels: pixels 0 and 63
    // are both about 0.008 from a line, pixel 32 about 0.49. Lines fall on the tile's edges, half
    // on each side, which is why it repeats without a seam.
    const float u = (static_cast<float>(i) + 0.5f) / static_cast<float>(n) * cells;
    const float f = u - std::floor(u);
    return std::min(f, 1.0f - f);
  };
  const float d = std::min(lineDistance(x), lineDistance(y));
  const float halfLine = style.lineWidth * 0.5f;
  // Solid up to halfLine, then a linear ramp to 0 at 1.5 × halfLine: for a lineWidth of 0.04, full
  // at 0.02 and gone at 0.03. The floor keeps a zero width from dividing by zero.
  const float core = std::clamp((halfLine - d) / std::max(halfLine * 0.5f, 1e-4f) + 1.0f, 0.0f, 1.0f);
  const float g = std::max(d - halfLine, 0.0f) / std::max(style.glowWidth, 1e-4f);
  // At glowWidth past the line g is 1 and the glow is down to exp(-6), about 0.0025. The last
  // factor keeps it off the line's core.
  const float glow = std::exp(-g * g * 6.0f) * (1.0f - core);
  glm::vec4 c = style.fill;
  c = glm::mix(c, style.glow, glow * 0.8f);
  return glm::mix(c, style.line, core);
}

int gridTileSize(const GridStyle& style) { return std::max(style.size, 8); }

std::vector<std::uint8_t> paintGridTile(const std::string& name, const GridStyle& style) {
  const int n = gridTileSize(style);
  // Whatever changes the picture has to go into this key; a new style field needs adding here as
  // well.
  PaintKey key;
  key.add("grid").add(name).add(std::int64_t{n}).add(std::int64_t{style.lines}).add(style.lineWidth);
  key.add(style.glowWidth).add(style.line).add(style.glow).add(style.fill);
  // A probe of the painter itself, so a changed painting does not read back an old picture.
  for (int i = 0; i < 16; ++i) key.add(gridPixel(style, n, (i * 37) % n, (i * 11) % n));
  return painted_cache::load(name, key.value(), n, n, [&] {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * 4);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const glm::vec4 c = gridPixel(style, n, x, y);
        std::uint8_t* px = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(n) + static_cast<std::size_t>(x)) * 4];
        for (int i = 0; i < 4; ++i) px[i] = toByte(c[i]);
      }
    return rgba;
  });
}

}  // namespace

std::shared_ptr<Texture> makeGridTexture(std::string name, const GridStyle& style) {
  const int n = gridTileSize(style);
  auto pixels = paintGridTile(name, style);
  glm::dvec4 sum(0.0);
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) sum += glm::dvec4(pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]);
  // Dividing by 255 and the pixel count gives a mean in 0 to 1, the range of the style's colours.
  const glm::vec4 mean = glm::vec4(sum / (255.0 * static_cast<double>(std::max<std::size_t>(pixels.size() / 4, 1))));
  auto t = std::make_shared<Texture>(std::move(name), n, n, std::move(pixels));
  // Has to be set before the release below, since pixels() repaints only a texture that has its
  // grid.
  t->grid = GridTile{style, mean};
  t->markChanged();
  // The tunnel works its grid out from the style and never reads the tile, so the tile does not
  // keep its pixels: whatever asks for them gets them painted again.
  t->releasePixels();
  return t;
}

}  // namespace engine::render
