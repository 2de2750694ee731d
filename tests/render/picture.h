#pragma once
// A screenshot or read-back frame as plain pixels, with the measurements the tests make on it.
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;  // top row first

  static Picture load(const std::string& file) {
    Picture p;
    int n = 0;
    if (std::uint8_t* data = stbi_load(file.c_str(), &p.width, &p.height, &n, 4)) {
      p.rgba.assign(data, data + static_cast<std::size_t>(p.width) * p.height * 4);
      stbi_image_free(data);
    }
    return p;
  }
  [[nodiscard]] bool empty() const { return rgba.empty(); }
  // Components in [0, 1]; (x, y) from the top left.
  [[nodiscard]] float at(int x, int y, int c) const {
    return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + c] / 255.0f;
  }
  [[nodiscard]] float luma(int x, int y) const { return 0.2126f * at(x, y, 0) + 0.7152f * at(x, y, 1) + 0.0722f * at(x, y, 2); }

  struct Region {
    int x0, y0, x1, y1;  // half open
  };
  [[nodiscard]] Region whole() const { return {0, 0, width, height}; }
  // Fraction of pixels in `r` whose luma is at least `threshold`.
  [[nodiscard]] double brightShare(Region r, float threshold) const {
    long n = 0, bright = 0;
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x, ++n) bright += luma(x, y) >= threshold;
    return n ? static_cast<double>(bright) / static_cast<double>(n) : 0.0;
  }
  [[nodiscard]] double lumaDeviation(Region r) const {
    double sum = 0, sq = 0;
    long n = 0;
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x, ++n) {
        const double l = luma(x, y);
        sum += l;
        sq += l * l;
      }
    if (!n) return 0.0;
    const double mean = sum / static_cast<double>(n);
    return std::sqrt(std::max(0.0, sq / static_cast<double>(n) - mean * mean));
  }
  // Pixels in `r` within `tolerance` (per component) of `rgb`.
  [[nodiscard]] long countColour(Region r, float red, float green, float blue, float tolerance) const {
    long n = 0;
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x)
        n += std::abs(at(x, y, 0) - red) <= tolerance && std::abs(at(x, y, 1) - green) <= tolerance &&
             std::abs(at(x, y, 2) - blue) <= tolerance;
    return n;
  }
  // Mean absolute difference per pixel between two pictures of the same size over `r`.
  [[nodiscard]] double difference(const Picture& o, Region r) const {
    double d = 0;
    long n = 0;
    for (int y = r.y0; y < r.y1; ++y)
      for (int x = r.x0; x < r.x1; ++x, ++n)
        for (int c = 0; c < 3; ++c) d += std::abs(at(x, y, c) - o.at(x, y, c));
    return n ? d / static_cast<double>(n * 3) : 0.0;
  }
};
