/*
 * Paints the UI's pictures from formulas. Each picture function hands paint() a name, a size and a
 * painter that gives the colour at one point. paint() returns the live texture of that name if
 * there is one, and otherwise takes the pixels from the painted cache, with paintPixels() as the
 * fallback that runs the painter over the grid. Most shapes are signed distances that cover()
 * turns into soft-edged alpha. textureNamed() reaches the same functions through a table of names.
 */
#include "scene/ui_textures.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/painted_cache.h"
#include "platform/render/texture.h"
#include "scene/ball_palette.h"

namespace scene::ui {
namespace {

using Painter = std::function<glm::vec4(glm::vec2 p)>;  // p in [-1, 1], y up; straight RGBA

std::vector<std::uint8_t> paintPixels(int w, int h, const Painter& painter) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Sampled at pixel centres, with y flipped so that row 0 is the top: at 128 by 128 the first
      // pixel is (-0.996, 0.996).
      const glm::vec2 p{(static_cast<float>(x) + 0.5f) / static_cast<float>(w) * 2.0f - 1.0f,
                        1.0f - (static_cast<float>(y) + 0.5f) / static_cast<float>(h) * 2.0f};
      // Painters may overshoot, as the ball's rim light does; unclamped, a value above 1 would
      // wrap round in the byte conversion.
      const glm::vec4 c = glm::clamp(painter(p), glm::vec4(0.0f), glm::vec4(1.0f));
      std::uint8_t* px = &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4];
      for (int i = 0; i < 4; ++i) px[i] = static_cast<std::uint8_t>(std::lround(c[i] * 255.0f));
    }
  return rgba;
}

// Each picture is painted once per process and shared while anyone holds it; across starts the
// painted cache keeps it.
std::shared_ptr<const engine::render::Texture> paint(std::string name, int w, int h, const Painter& painter) {
  // Weak pointers, so the map itself keeps no texture alive. A live hit compares the name alone,
  // not size or painter, so each picture needs a name of its own.
  static std::map<std::string, std::weak_ptr<const engine::render::Texture>, std::less<>> live;
  if (auto it = live.find(name); it != live.end())
    if (auto kept = it->second.lock()) return kept;
  engine::render::PaintKey key;
  key.add("ui").add(name).add(std::int64_t{w}).add(std::int64_t{h});
  // A probe of the painter itself, so a changed painting does not read back an old picture.
  for (int i = 0; i < 64; ++i) key.add(painter({static_cast<float>(i % 8) / 4.0f - 0.9f, static_cast<float>(i / 8) / 4.0f - 0.85f}));
  auto pixels = engine::render::painted_cache::load(name, key.value(), w, h, [&] { return paintPixels(w, h, painter); });
  auto t = std::make_shared<engine::render::Texture>(name, w, h, std::move(pixels));
  t->wrap = engine::render::TextureWrap::Clamp;
  t->filter = engine::render::TextureFilter::Linear;
  // Replaces an expired entry if there was one. The name is moved only here, after its last use.
  live[std::move(name)] = t;
  return t;
}

// Coverage of a shape edge at signed distance `d` (negative inside), over `soft` units.
float cover(float d, float soft) { return std::clamp(0.5f - d / soft, 0.0f, 1.0f); }

// The clamp lets callers pass weights beyond 1: the crystal's facet can reach 1.15 and simply
// stops at `b`.
glm::vec3 mix3(glm::vec3 a, glm::vec3 b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }

}  // namespace

std::shared_ptr<const engine::render::Texture> ballTexture(BallLook look) {
  // Indexed by the enum's value, as is kBallColours: a new look needs its row in the same position
  // in both.
  static const char* const names[] = {"ui/ball_swift", "ui/ball_burst", "ui/ball_flame", "ui/ball_sprite",
                                      "ui/ball_phantom"};
  const BallColours& l = kBallColours[static_cast<std::size_t>(look)];
  return paint(names[static_cast<int>(look)], 128, 128, [l, look](glm::vec2 p) {
    const float r = glm::length(p);
    const float radius = 0.9f;
    // The edge fades from opaque at 0.885 to clear at 0.915, inside the picture's border at 1.
    const float alpha = cover(r - radius, 0.03f);
    // A lit sphere: light from the upper left, a rim glow, a specular spot.
    const glm::vec2 q = p / radius;
    // Height of a unit sphere above the disc: 1 at the centre, 0 at the edge. The max keeps the
    // corners outside the disc from taking the root of a negative number.
    const float z = std::sqrt(std::max(0.0f, 1.0f - glm::dot(q, q)));
    const glm::vec3 n(q.x, q.y, z);
    const float diffuse = std::max(0.0f, glm::dot(n, glm::normalize(glm::vec3(-0.5f, 0.6f, 0.8f))));
    glm::vec3 c = mix3(l.dark, l.base, 0.25f + 0.75f * diffuse);
    float pattern = 0.0f;
    switch (look) {
      case BallLook::Swift:  // diagonal speed streaks
        // The high power thins the wave to narrow streaks. It is even, so without the max the
        // troughs would show as streaks too.
        pattern = std::pow(std::max(0.0f, std::sin((q.x + q.y) * 9.0f)), 12.0f);
        break;
      case BallLook::Burst:  // star burst from the centre
        // The cosine of eight times the angle gives eight rays, fading to nothing at the edge; the
        // negative values outside it are clamped by mix3().
        pattern = std::pow(std::max(0.0f, std::cos(std::atan2(q.y, q.x) * 8.0f)), 20.0f) * (1.0f - glm::length(q));
        break;
      case BallLook::Flame:  // rising tongues
        // The height term thins the tongues upwards: from q.y = 0.7 on, even a crest comes to 1 -
        // 1 = 0.
        pattern = std::clamp(std::sin(q.x * 10.0f + q.y * 3.0f) * 0.5f + 0.5f - (q.y + 0.3f), 0.0f, 1.0f) * 0.7f;
        break;
      case BallLook::Sprite: {  // sparkles
        // Splits the ball into cells a third of a unit wide, measured from their middles, each
        // with a small diamond.
        const glm::vec2 cells = glm::fract(q * 3.0f + 0.5f) - 0.5f;
        pattern = std::max(0.0f, 1.0f - (std::abs(cells.x) + std::abs(cells.y)) * 6.0f);
        break;
      }
      case BallLook::Phantom:  // rings
        pattern = std::pow(std::max(0.0f, std::sin(glm::length(q - glm::vec2(0.3f, -0.2f)) * 18.0f)), 8.0f) * 0.8f;
        break;
    }
    c = mix3(c, l.accent, pattern * 0.7f);
    // Zero at the centre, where z is 1, and rising steeply to 1 at the edge.
    const float rim = std::pow(1.0f - z, 3.0f);
    c += l.base * rim * 0.6f;
    const float spec = std::pow(std::max(0.0f, 1.0f - glm::length(q - glm::vec2(-0.35f, 0.4f)) * 3.2f), 2.0f);
    c = mix3(c, glm::vec3(1.0f), spec * 0.85f);
    return glm::vec4(c, alpha);
  });
}

std::shared_ptr<const engine::render::Texture> arrowTexture(bool left) {
  return paint(left ? "ui/arrow_left" : "ui/arrow_right", 128, 128, [left](glm::vec2 p) {
    // Only the right-pointing chevron is described; the left one is its mirror image.
    if (left) p.x = -p.x;
    // A chevron: two thick strokes meeting at the tip on the right.
    auto stroke = [](glm::vec2 q, glm::vec2 a, glm::vec2 b) {
      const glm::vec2 ab = b - a;
      // Held to 0..1 so the nearest point stays on the segment, which also rounds the stroke's
      // ends.
      const float t = std::clamp(glm::dot(q - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
      return glm::length(q - (a + ab * t));
    };
    // The smaller distance joins the two strokes, and 0.17 is their half thickness.
    const float d = std::min(stroke(p, {-0.35f, 0.6f}, {0.35f, 0.0f}), stroke(p, {-0.35f, -0.6f}, {0.35f, 0.0f})) - 0.17f;
    const float a = cover(d, 0.04f);
    const float glow = std::exp(-std::max(d, 0.0f) * 9.0f) * 0.35f;
    return glm::vec4(1.0f, 1.0f, 1.0f, std::max(a, glow));
  });
}

std::shared_ptr<const engine::render::Texture> crystalTexture() {
  return paint("ui/crystal", 64, 64, [](glm::vec2 p) {
    // A cut gem: a diamond, lighter facets on the upper left.
    const float d = (std::abs(p.x) / 0.62f + std::abs(p.y + 0.05f) / 0.88f) - 1.0f;
    // `d` is in proportions of the diamond's half-axes, not in picture units, so it is scaled
    // before the edge is softened.
    const float a = cover(d * 0.7f, 0.05f);
    const glm::vec3 deep(0.1f, 0.55f, 1.0f), light(0.75f, 0.97f, 1.0f);
    float facet = (p.x < 0.0f ? 0.55f : 0.25f) + (p.y > 0.0f ? 0.35f : 0.0f);
    facet += 0.25f * std::exp(-glm::length(p - glm::vec2(-0.2f, 0.35f)) * 6.0f);
    return glm::vec4(mix3(deep, light, facet), a);
  });
}

std::shared_ptr<const engine::render::Texture> logoRingTexture() {
  return paint("ui/logo_ring", 512, 320, [](glm::vec2 p) {
    // Nested tunnel rings receding to a bright core, with a ball rolling on the nearest one.
    glm::vec3 c(0.0f);
    float a = 0.0f;
    // The picture is 512 by 320, so x is stretched by 1.6 to keep the rings round.
    const glm::vec2 s(p.x * 1.6f, p.y);
    for (int i = 0; i < 5; ++i) {
      const float k = static_cast<float>(i);
      // Radii shrink from 0.92 to about 0.63, 0.43, 0.29 and 0.20 while the centres climb to 0.2,
      // where the core glows.
      const float radius = 0.92f * std::pow(0.68f, k);
      const glm::vec2 centre(0.0f, 0.05f * k);
      const float d = std::abs(glm::length(s - centre) - radius) - (0.035f - 0.005f * k);
      const float line = cover(d, 0.02f);
      const float glow = std::exp(-std::max(d, 0.0f) * 18.0f) * 0.5f;
      const glm::vec3 hue = mix3({0.3f, 0.85f, 1.0f}, {0.95f, 0.4f, 1.0f}, k / 4.0f);
      // Colours add up where rings and glows overlap, while alpha takes the strongest; the sum is
      // limited to 1 at the end.
      c += hue * (line + glow);
      a = std::max(a, std::max(line, glow));
    }
    const float core = std::exp(-glm::length(s - glm::vec2(0.0f, 0.2f)) * 7.0f);
    c += glm::vec3(0.7f, 0.9f, 1.0f) * core;
    a = std::max(a, core);
    const glm::vec2 ball(0.55f, -0.62f);
    const float b = cover(glm::length(s - ball) - 0.13f, 0.02f);
    const float shine = std::exp(-glm::length(s - ball - glm::vec2(-0.04f, 0.05f)) * 25.0f);
    // Mixed in by its coverage rather than added, so the ball hides the rings behind it.
    c = mix3(c, glm::vec3(1.0f, 0.75f, 0.3f) + glm::vec3(shine), b);
    a = std::max(a, b);
    return glm::vec4(glm::min(c, glm::vec3(1.0f)), std::min(a, 1.0f));
  });
}

std::shared_ptr<const engine::render::Texture> pauseTexture() {
  return paint("ui/pause", 64, 64, [](glm::vec2 p) {
    // Folding x makes one bar into two, centred at 0.3 either side. The larger of the two
    // distances keeps only what is within both width and height: (0.3, 0) gives -0.13, inside, and
    // (0, 0) gives 0.17, the gap.
    const float bar = std::max(std::abs(std::abs(p.x) - 0.3f) - 0.13f, std::abs(p.y) - 0.5f);
    return glm::vec4(1.0f, 1.0f, 1.0f, cover(bar, 0.06f));
  });
}

std::shared_ptr<const engine::render::Texture> gearTexture() {
  return paint("ui/gear", 64, 64, [](glm::vec2 p) {
    // Eight teeth round a ring with a hole.
    const float r = glm::length(p);
    const float teeth = std::cos(std::atan2(p.y, p.x) * 8.0f) > 0.2f ? 0.86f : 0.66f;
    const float outer = r - teeth;
    // Positive within 0.26 of the centre, so the max below cuts the hole out of the toothed disc.
    const float hole = 0.26f - r;
    return glm::vec4(1.0f, 1.0f, 1.0f, cover(std::max(outer, hole), 0.06f));
  });
}

namespace {

using TexturePainter = std::shared_ptr<const engine::render::Texture> (*)();

// Keep the size equal to the number of rows: a larger one would pad the table with an empty name
// and a null function. The lambdas capture nothing, which lets them convert to plain function
// pointers.
constexpr std::array<std::pair<std::string_view, TexturePainter>, 11> kNamedTextures{{
    {"ball_swift", [] { return ballTexture(BallLook::Swift); }},
    {"ball_burst", [] { return ballTexture(BallLook::Burst); }},
    {"ball_flame", [] { return ballTexture(BallLook::Flame); }},
    {"ball_sprite", [] { return ballTexture(BallLook::Sprite); }},
    {"ball_phantom", [] { return ballTexture(BallLook::Phantom); }},
    {"arrow_left", [] { return arrowTexture(true); }},
    {"arrow_right", [] { return arrowTexture(false); }},
    {"crystal", &crystalTexture},
    {"logo_ring", &logoRingTexture},
    {"pause", &pauseTexture},
    {"gear", &gearTexture},
}};

}  // namespace

// A match may paint the picture on the spot.
std::shared_ptr<const engine::render::Texture> textureNamed(std::string_view name) {
  for (const auto& [n, paint] : kNamedTextures)
    if (n == name) return paint();
  return nullptr;
}

// Checks the name against the table without painting anything.
bool isTextureName(std::string_view name) {
  return std::any_of(kNamedTextures.begin(), kNamedTextures.end(), [&](const auto& t) { return t.first == name; });
}

}  // namespace scene::ui
