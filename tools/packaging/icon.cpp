// kestrune-icon SIZE FILE: draws the game's icon, the glowing ball in the mouth of the tunnel,
// as a SIZE x SIZE PNG. Run at build time for each hicolor size.
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Colour {
  float r, g, b, a;
};

// The ball's colour from the level data, and the tunnel's night blue.
constexpr Colour kBall{0.92f, 0.96f, 1.0f, 1.0f};
constexpr Colour kTunnelRim{0.10f, 0.16f, 0.34f, 1.0f};
constexpr Colour kTunnelDeep{0.02f, 0.03f, 0.08f, 1.0f};
constexpr Colour kRing{0.35f, 0.55f, 0.95f, 1.0f};
constexpr int kSamples = 4;  // per axis, for smooth edges at 64 px

Colour over(Colour top, Colour below) {
  const float a = top.a + below.a * (1.0f - top.a);
  if (a <= 0.0f) return {0, 0, 0, 0};
  auto mix = [&](float t, float b) { return (t * top.a + b * below.a * (1.0f - top.a)) / a; };
  return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b), a};
}

// One sample at (x, y) in [-1, 1]², y up.
Colour shade(float x, float y) {
  const float r = std::sqrt(x * x + y * y);
  Colour c{0, 0, 0, 0};
  // The tunnel mouth: a disc darkening towards its centre, with rings receding into it.
  if (r <= 0.96f) {
    const float depth = r / 0.96f;
    // Rings spaced evenly in depth crowd together towards the vanishing point.
    const float ring = std::pow(0.5f + 0.5f * std::cos(std::log(std::max(depth, 0.02f)) * 10.0f), 6.0f);
    const float k = depth * depth;
    c = {kTunnelDeep.r + (kTunnelRim.r - kTunnelDeep.r) * k, kTunnelDeep.g + (kTunnelRim.g - kTunnelDeep.g) * k,
         kTunnelDeep.b + (kTunnelRim.b - kTunnelDeep.b) * k, 1.0f};
    c = over({kRing.r, kRing.g, kRing.b, ring * depth * 0.8f}, c);
  }
  // The ball rides low on the wall, as in a run.
  const float bx = x, by = y + 0.32f, radius = 0.36f;
  const float d = std::sqrt(bx * bx + by * by);
  // Halo: the ball's glow, fading outwards.
  if (r <= 0.96f && d > radius) {
    const float glow = std::exp(-(d - radius) * 11.0f) * 0.45f;
    c = over({kBall.r, kBall.g, kBall.b, glow}, c);
  }
  if (d <= radius) {
    // A lit sphere: diffuse light from the upper left and a specular spot.
    const float nx = bx / radius, ny = by / radius;
    const float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
    const float lx = -0.45f, ly = 0.55f, lz = 0.70f;
    const float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
    const float hz = lz + 1.0f, hlen = std::sqrt(lx * lx + ly * ly + hz * hz);
    const float specular = std::pow(std::max(0.0f, (nx * lx + ny * ly + nz * hz) / hlen), 40.0f);
    const float light = 0.35f + 0.65f * diffuse;
    c = {std::min(1.0f, kBall.r * light + specular), std::min(1.0f, kBall.g * light + specular),
         std::min(1.0f, kBall.b * light + specular), 1.0f};
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kestrune-icon SIZE FILE.png\n");
    return 2;
  }
  const int size = std::atoi(argv[1]);
  if (size < 16 || size > 4096) {
    std::fprintf(stderr, "kestrune-icon: SIZE must be 16 to 4096 pixels, not '%s'\n", argv[1]);
    return 2;
  }
  std::vector<unsigned char> pixels(static_cast<std::size_t>(size) * size * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      float sum[4] = {0, 0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const float x = ((px + (sx + 0.5f) / kSamples) / size) * 2.0f - 1.0f;
          const float y = 1.0f - ((py + (sy + 0.5f) / kSamples) / size) * 2.0f;
          const Colour c = shade(x, y);
          // Premultiplied while averaging, so edges do not darken.
          sum[0] += c.r * c.a;
          sum[1] += c.g * c.a;
          sum[2] += c.b * c.a;
          sum[3] += c.a;
        }
      }
      const float n = kSamples * kSamples, a = sum[3] / n;
      unsigned char* out = &pixels[(static_cast<std::size_t>(py) * size + px) * 4];
      for (int i = 0; i < 3; ++i)
        out[i] = static_cast<unsigned char>(std::lround(255.0f * (a > 0 ? sum[i] / sum[3] : 0.0f)));
      out[3] = static_cast<unsigned char>(std::lround(255.0f * a));
    }
  }
  if (!stbi_write_png(argv[2], size, size, 4, pixels.data(), size * 4)) {
    std::fprintf(stderr, "kestrune-icon: could not write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
