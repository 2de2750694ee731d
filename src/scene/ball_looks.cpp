#include "scene/ball_looks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "platform/core/node.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/painted_cache.h"
#include "platform/render/texture.h"
#include "platform/render/trail_renderer.h"
#include "scene/ball_palette.h"

namespace scene {
namespace R = engine::render;

namespace {

constexpr int kSkinWidth = 128, kSkinHeight = 64;
constexpr const char* kSkinNames[] = {"ball/swift", "ball/burst", "ball/flame", "ball/sprite", "ball/phantom"};

float band(float distance, float halfWidth) { return 1.0f - std::clamp((distance - halfWidth) / 0.03f + 0.5f, 0.0f, 1.0f); }

// How far the point (u, v) of ball `index` turns from the body's colour: towards the pattern's
// colour up to 1, towards the dark colour down to -1.
float pattern(std::size_t index, float u, float v) {
  switch (index) {
    case 0:  // swift: slanted white stripes wound round the ball
      return band(std::abs(glm::fract(u * 4.0f + v * 1.5f) - 0.5f), 0.1f);
    case 1: {  // burst: every other segment dark, with bright seams between them
      const float su = u * 8.0f, sv = v * 4.0f;
      const auto edge = [](float s) { return std::min(glm::fract(s), 1.0f - glm::fract(s)); };
      const float seam = band(std::min(edge(su), edge(sv)), 0.05f);
      if (seam > 0.0f) return 0.6f * seam;
      return (static_cast<int>(su) + static_cast<int>(sv)) % 2 == 1 ? -0.8f : 0.0f;
    }
    case 2: {  // flame: tongues rising from the lower half, wavering, thinning as they climb
      const float t = glm::fract(u * 7.0f + 0.12f * std::sin(v * 19.0f + u * 30.0f));
      const float reach = 0.34f * (1.05f - v);
      return band(std::abs(t - 0.5f), reach) * std::clamp(1.4f - v, 0.0f, 1.0f);
    }
    case 3: {  // sprite: dots spread evenly over the sphere, fewer in the rows near the poles
      constexpr float rows = 7.0f;
      const float row = std::floor(v * rows);
      const float lat = ((row + 0.5f) / rows - 0.5f) * glm::pi<float>();
      const float perRow = std::max(1.0f, std::round(2.0f * rows * std::cos(lat)));
      // Offsets from the cell's middle in row heights: a cell along the row is 2π cos(lat) / perRow
      // wide against π / rows high.
      const float across = (glm::fract(u * perRow + 0.5f * row) - 0.5f) * 2.0f * rows * std::cos(lat) / perRow;
      const float up = glm::fract(v * rows) - 0.5f;
      return band(std::sqrt(across * across + up * up), 0.22f);
    }
    default:  // phantom: rings round the ball, fainter each further from the top
      return band(std::abs(glm::fract(v * 6.0f) - 0.5f), 0.09f) * (0.55f + 0.45f * v);
  }
}

// The surface of the shop's ball `index` wrapped round a sphere: u along the longitude, v from the
// lower pole up. Kept with the other pictures painted in code, so later starts read it back.
std::shared_ptr<R::Texture> ballSkinTexture(std::size_t index) {
  const BallColours& c = kBallColours[index];
  auto colourAt = [&c, index](float u, float v) {
    const float p = pattern(index, u, v);
    return p >= 0.0f ? glm::mix(c.base, c.accent, p) : glm::mix(c.base, c.dark, -p);
  };
  R::PaintKey key;
  key.add("ball").add(kSkinNames[index]).add(std::int64_t{kSkinWidth}).add(std::int64_t{kSkinHeight});
  // A probe of the painting itself, so a changed pattern or palette does not read back an old one.
  for (int i = 0; i < 64; ++i)
    key.add(glm::vec4(colourAt(static_cast<float>(i % 8) / 8.0f + 0.03f, static_cast<float>(i / 8) / 8.0f + 0.05f), 1.0f));
  auto pixels = R::painted_cache::load(kSkinNames[index], key.value(), kSkinWidth, kSkinHeight, [&] {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSkinWidth) * kSkinHeight * 4);
    for (int y = 0; y < kSkinHeight; ++y)
      for (int x = 0; x < kSkinWidth; ++x) {
        // Rows run from v = 0 up: the first row is the one the texture's v = 0 reads.
        const glm::vec3 colour = colourAt((static_cast<float>(x) + 0.5f) / kSkinWidth, (static_cast<float>(y) + 0.5f) / kSkinHeight);
        std::uint8_t* px = &rgba[(static_cast<std::size_t>(y) * kSkinWidth + static_cast<std::size_t>(x)) * 4];
        for (int i = 0; i < 3; ++i) px[i] = static_cast<std::uint8_t>(std::lround(std::clamp(colour[i], 0.0f, 1.0f) * 255.0f));
        px[3] = 255;
      }
    return rgba;
  });
  auto t = std::make_shared<R::Texture>(kSkinNames[index], kSkinWidth, kSkinHeight, std::move(pixels));
  t->filter = R::TextureFilter::Linear;
  t->wrap = R::TextureWrap::Repeat;
  return t;
}

}  // namespace

PlayerBallLook::Looks makeBallLooks(const std::shared_ptr<R::Material>& silver) {
  PlayerBallLook::Looks looks;
  looks[0].material = silver;
  for (std::size_t i = 0; i < kBallColours.size(); ++i) {
    const BallColours& c = kBallColours[i];
    auto m = std::make_shared<R::Material>(R::ShaderKind::Ball, std::string(kSkinNames[i]));
    m->mainTexture = ballSkinTexture(i);
    m->colour = glm::vec4(1.0f);
    m->emission = c.glow * 0.18f;  // a rim in the glow's colour
    m->haloColour = glm::vec4(c.glow * 0.65f, 1.0f);
    m->fog = silver ? silver->fog : true;
    looks[i + 1] = {m, glm::vec4(c.glow * 1.6f, 1.0f)};  // a hot core, its edges in the colour
  }
  return looks;
}

void dressPlayerBall(engine::Node& player, float radius) {
  auto* renderer = player.getComponent<R::MeshRenderer>();
  auto* trail = player.addComponent<R::TrailRenderer>();
  trail->width = 2.4f * radius;
  trail->endWidth = 0.2f * radius;
  // Short: behind the ball is towards the camera, and the nearer the strip, the more screen it fills.
  trail->maxLength = 8.0f * radius;
  trail->lifetime = 0.25f;
  trail->minVertexDistance = 0.4f * radius;
  auto material = std::make_shared<R::Material>(R::ShaderKind::Particle, "BallTrail");
  material->bend = true;  // what the ball left behind has slid down the bent tunnel with the wall
  trail->material = std::move(material);
  trail->setEnabled(false);  // until a look that leaves one
  player.addComponent<PlayerBallLook>()->looks = makeBallLooks(renderer ? renderer->sharedMaterial() : nullptr);
}

}  // namespace scene
