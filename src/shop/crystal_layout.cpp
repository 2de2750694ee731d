#include "shop/crystal_layout.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/random.h"

namespace shop {

glm::vec3 crystalPoint(float degrees, float radius, float z) {
  const float a = glm::radians(degrees);
  return {radius * std::sin(a), -radius * std::cos(a), z};
}

bool isClearOf(const glm::vec3& p, float clearance, const BlockedBox& box) {
  const glm::vec3 nearest = glm::clamp(p, box.min, box.max);
  const glm::vec3 d = p - nearest;
  return !(glm::dot(d, d) < clearance * clearance);
}

bool isClear(const glm::vec3& p, float clearance, const BlockObstacles& obstacles) {
  for (const BlockedBand& band : obstacles.bands)
    if (p.z + clearance > band.z0 && p.z - clearance < band.z1) return false;
  for (const BlockedBox& box : obstacles.boxes)
    if (!isClearOf(p, clearance, box)) return false;
  return true;
}

float trailChance(float blockLength, float speedMultiplier, const CrystalLayoutSettings& settings) {
  if (!(settings.trailEvery > 0.0f) || !(blockLength > 0.0f)) return 0.0f;
  const float harder = std::clamp(1.0f + settings.harderBonus * (speedMultiplier - 1.0f), 1.0f,
                                  std::max(settings.harderMost, 1.0f));
  return blockLength / settings.trailEvery * harder;
}

namespace {

using Row = WayThrough::Row;

// The row with every cell also marked one cell either side, round the circle: shifts by constants,
// which the compiler unrolls over the row's words.
Row turnedOne(const Row& r) {
  constexpr std::size_t last = WayThrough::kCells - 1;
  return (r << 1) | (r >> last) | (r >> 1) | (r << last);
}

int cellOf(float degrees) {
  const int c = static_cast<int>(std::lround(degrees)) % WayThrough::kCells;
  return c < 0 ? c + WayThrough::kCells : c;
}

// crystalPoint at a whole degree, from sines and cosines worked out once: the way through tests
// thousands of cells a block.
glm::vec3 cellPoint(int cell, float radius, float z) {
  static const std::array<glm::vec2, WayThrough::kCells> unit = [] {
    std::array<glm::vec2, WayThrough::kCells> t{};
    for (int c = 0; c < WayThrough::kCells; ++c) {
      const float a = glm::radians(static_cast<float>(c));
      t[static_cast<std::size_t>(c)] = {std::sin(a), std::cos(a)};
    }
    return t;
  }();
  const glm::vec2 u = unit[static_cast<std::size_t>(cell)];
  return {radius * u.x, -radius * u.y, z};
}

}  // namespace

// The cells round the axis a box may block, the same at every row it reaches.
WayThrough::Span WayThrough::spanOf(const BlockedBox& box, float radius, float clearance) {
  const glm::vec2 centre = 0.5f * (glm::vec2(box.min) + glm::vec2(box.max));
  if (glm::length(centre) < 1e-3f) return {0, 0, true};  // something across the whole section
  const float middle = glm::degrees(std::atan2(centre.x, -centre.y));
  float half = 0.0f;
  for (const glm::vec2 corner : {glm::vec2(box.min.x, box.min.y), glm::vec2(box.max.x, box.min.y),
                                 glm::vec2(box.min.x, box.max.y), glm::vec2(box.max.x, box.max.y)})
    half = std::max(half, std::fabs(std::remainder(glm::degrees(std::atan2(corner.x, -corner.y)) - middle, 360.0f)));
  const int reach = std::min(static_cast<int>(std::ceil(half + glm::degrees(clearance / radius))) + 1, 180);
  return {cellOf(middle), reach, false};
}

namespace {

// Marks in `row` the cells of `span` where a ball at height `z` comes within `clearance` of `box`;
// `across` holds the squared distance round the section from each cell of the span to the box.
void markBox(const BlockedBox& box, const WayThrough::Span& span, const float* across, float z, float clearance,
             Row& row) {
  if (span.whole) {
    row.set();
    return;
  }
  const float along = z - glm::clamp(z, box.min.z, box.max.z);
  const float alongSquared = along * along;
  const float limit = clearance * clearance;
  int cell = (span.centre - span.reach + WayThrough::kCells) % WayThrough::kCells;
  for (int i = 0; i <= 2 * span.reach; ++i) {
    // The same sum, in the same order, as isClearOf's.
    if (!row[static_cast<std::size_t>(cell)] && across[i] + alongSquared < limit) row.set(static_cast<std::size_t>(cell));
    if (++cell == WayThrough::kCells) cell = 0;
  }
}

}  // namespace

void WayThrough::compute(float blockLength, const BlockObstacles& obstacles, const CrystalLayoutSettings& settings) {
  dz_ = std::max(settings.calmMetresPerDegree, 0.05f);
  used_ = std::max(static_cast<int>(std::ceil(std::max(blockLength, 0.0f) / dz_)) + 1, 1);
  if (static_cast<int>(rows_.size()) < used_) rows_.resize(static_cast<std::size_t>(used_));
  radius_ = settings.radius;
  clearance_ = settings.ballClearance;
  // Kept, so rows can be worked out after the caller's list has gone.
  obstacles_.boxes.assign(obstacles.boxes.begin(), obstacles.boxes.end());
  obstacles_.bands.assign(obstacles.bands.begin(), obstacles.bands.end());
  spans_.clear();
  across_.clear();
  for (const BlockedBox& box : obstacles_.boxes) {
    Span span = spanOf(box, radius_, clearance_);
    span.first = across_.size();
    // The part of each cell's distance to the box that is the same at every row.
    if (!span.whole)
      for (int d = -span.reach; d <= span.reach; ++d) {
        const glm::vec3 p = cellPoint((span.centre + d + kCells) % kCells, radius_, 0.0f);
        const float dx = p.x - glm::clamp(p.x, box.min.x, box.max.x);
        const float dy = p.y - glm::clamp(p.y, box.min.y, box.max.y);
        across_.push_back(dx * dx + dy * dy);
      }
    spans_.push_back(span);
  }
  through_.set();
  lowest_ = used_;
}

void WayThrough::extendTo(int k) const {
  // From the block's end back: what blocks each row, then where the ball can still get through
  // from. Only as far back as asked, since a trail rarely starts near the block's beginning.
  const float c = clearance_;
  while (lowest_ > k) {
    --lowest_;
    Row& row = rows_[static_cast<std::size_t>(lowest_)];
    row.reset();
    const float z = static_cast<float>(lowest_) * dz_;
    for (const BlockedBand& band : obstacles_.bands)
      if (z + c > band.z0 && z - c < band.z1) row.set();
    if (!row.all())
      for (std::size_t b = 0; b < obstacles_.boxes.size(); ++b) {
        const BlockedBox& box = obstacles_.boxes[b];
        if (z + c > box.min.z && z - c < box.max.z) markBox(box, spans_[b], across_.data() + spans_[b].first, z, c, row);
      }
    through_ = (through_ | turnedOne(through_)) & ~row;
    row = through_;
  }
}

bool WayThrough::canPass(const glm::vec3& p) const {
  const int k = static_cast<int>(std::lround(p.z / dz_));
  if (k < 0 || k >= used_) return k >= used_;
  extendTo(k);
  return rows_[static_cast<std::size_t>(k)].test(static_cast<std::size_t>(cellOf(glm::degrees(std::atan2(p.x, -p.y)))));
}

bool WayThrough::computedWith(const CrystalLayoutSettings& settings) const {
  return dz_ == std::max(settings.calmMetresPerDegree, 0.05f) && radius_ == settings.radius &&
         clearance_ == settings.ballClearance;
}

bool layoutTrail(float blockLength, const BlockObstacles& obstacles, const CrystalLayoutSettings& settings,
                 engine::Random& random, std::optional<float> lane, WayThrough& way, std::vector<glm::vec3>& out) {
  if (settings.trailLength <= 0 || !(blockLength > 0.0f)) return false;
  way.compute(blockLength, obstacles, settings);
  return layoutTrailThrough(blockLength, obstacles, settings, random, lane, way, out);
}

bool layoutTrailThrough(float blockLength, const BlockObstacles& obstacles, const CrystalLayoutSettings& settings,
                        engine::Random& random, std::optional<float> lane, const WayThrough& way,
                        std::vector<glm::vec3>& out) {
  if (settings.trailLength <= 0 || !(blockLength > 0.0f)) return false;
  // A block too short for the whole trail carries as much of it as fits.
  const float room = blockLength - 2.0f * settings.endMargin;
  if (room < 0.0f) return false;
  const int fit = settings.spacing > 0.0f ? static_cast<int>(room / settings.spacing) + 1 : 1;
  const int count = std::min(settings.trailLength, fit);
  const float span = settings.spacing * static_cast<float>(count - 1);

  const std::size_t first = out.size();
  for (int attempt = 0; attempt < settings.attempts; ++attempt) {
    const float start = lane ? *lane : random.range(0.0f, 360.0f);
    const float drift = lane ? 0.0f : random.range(-settings.maxDrift, settings.maxDrift);
    const float z0 = settings.endMargin + random.range(0.0f, room - span);
    bool clear = true;
    for (int i = 0; i < count && clear; ++i) {
      const glm::vec3 p = crystalPoint(start + drift * static_cast<float>(i), settings.radius,
                                       z0 + settings.spacing * static_cast<float>(i));
      clear = isClear(p, settings.clearance, obstacles) && way.canPass(p);
      if (clear) out.push_back(p);
    }
    if (clear) return true;
    out.resize(first);
  }
  return false;
}

bool drawsTrail(float blockLength, const CrystalLayoutSettings& settings, engine::Random& random, float speedMultiplier) {
  return random.value() < trailChance(blockLength, speedMultiplier, settings);
}

void layoutCrystals(float blockLength, const BlockObstacles& obstacles, const CrystalLayoutSettings& settings,
                    engine::Random& random, WayThrough& way, std::vector<glm::vec3>& out, float speedMultiplier) {
  if (!drawsTrail(blockLength, settings, random, speedMultiplier)) return;
  layoutTrail(blockLength, obstacles, settings, random, std::nullopt, way, out);
}

}  // namespace shop
