#include "tunnel/steering_planner.h"

#include <algorithm>
#include <cmath>

namespace Varnel::Kestrune {
namespace {

// Cells a row's path may move: two degrees per row.
constexpr int kMovePerRow = 2;
// Cells kept from the edge of the survivable space when it is wide enough.
constexpr int kComfort = 2;
// With nothing in its way the ball keeps to the cells it could still be at this far ahead.
constexpr int kAimRow = 2;

using Row = SteeringPlanner::Row;

Row dilate(const Row& r, int cells) { return r.widened(cells); }
Row erode(const Row& r, int cells) { return r.narrowed(cells); }

int wrapCell(int c) { return ((c % SteeringPlanner::kCells) + SteeringPlanner::kCells) % SteeringPlanner::kCells; }

}  // namespace

void AngleSet::setAll() {
  words_.fill(~std::uint64_t{0});
  words_[kWords - 1] = kLastWord;
}

bool AngleSet::none() const {
  for (const std::uint64_t w : words_)
    if (w) return false;
  return true;
}

AngleSet& AngleSet::operator|=(const AngleSet& o) {
  for (int i = 0; i < kWords; ++i) words_[static_cast<std::size_t>(i)] |= o.words_[static_cast<std::size_t>(i)];
  return *this;
}

AngleSet& AngleSet::operator&=(const AngleSet& o) {
  for (int i = 0; i < kWords; ++i) words_[static_cast<std::size_t>(i)] &= o.words_[static_cast<std::size_t>(i)];
  return *this;
}

AngleSet AngleSet::operator~() const {
  AngleSet out;
  for (int i = 0; i < kWords; ++i) out.words_[static_cast<std::size_t>(i)] = ~words_[static_cast<std::size_t>(i)];
  out.words_[kWords - 1] &= kLastWord;
  return out;
}

AngleSet AngleSet::turnedUp() const {
  AngleSet out;
  const std::uint64_t wrap = (words_[kWords - 1] >> (kCells - 5 * 64 - 1)) & 1u;
  out.words_[0] = (words_[0] << 1) | wrap;
  for (int i = 1; i < kWords; ++i)
    out.words_[static_cast<std::size_t>(i)] =
        (words_[static_cast<std::size_t>(i)] << 1) | (words_[static_cast<std::size_t>(i - 1)] >> 63);
  out.words_[kWords - 1] &= kLastWord;
  return out;
}

AngleSet AngleSet::turnedDown() const {
  AngleSet out;
  for (int i = 0; i < kWords - 1; ++i)
    out.words_[static_cast<std::size_t>(i)] =
        (words_[static_cast<std::size_t>(i)] >> 1) | (words_[static_cast<std::size_t>(i + 1)] << 63);
  out.words_[kWords - 1] = (words_[kWords - 1] >> 1) | ((words_[0] & 1u) << (kCells - 5 * 64 - 1));
  return out;
}

AngleSet AngleSet::widened(int cells) const {
  AngleSet out = *this, up = *this, down = *this;
  for (int i = 0; i < cells; ++i) {
    up = up.turnedUp();
    down = down.turnedDown();
    out |= up;
    out |= down;
  }
  return out;
}

AngleSet AngleSet::narrowed(int cells) const {
  AngleSet out = *this, up = *this, down = *this;
  for (int i = 0; i < cells; ++i) {
    up = up.turnedUp();
    down = down.turnedDown();
    out &= up;
    out &= down;
  }
  return out;
}

SteeringPlanner::SteeringPlanner(int angles, int ownCells)
    : angles_(std::max(angles, 1)), step_(kCells / std::max(angles, 1)),
      own_(std::clamp(ownCells, 0, (kCells / std::max(angles, 1) - 1) / 2)) {
  masks_.assign(static_cast<std::size_t>(2 * angles_), Row());
  for (int i = 0; i < angles_; ++i) {
    for (int c = -own_; c <= own_; ++c) masks_[static_cast<std::size_t>(2 * i)].set(wrapCell(i * step_ + c));
    for (int c = own_ + 1; c < step_ - own_; ++c) masks_[static_cast<std::size_t>(2 * i + 1)].set(wrapCell(i * step_ + c));
  }
  thresholds_.resize(masks_.size());
}

SteeringPlanner::Plan SteeringPlanner::choose(std::span<const float> clear, float ballAngle, float metresPerDegree,
                                              float safety, float range) {
  Plan plan;
  plan.targetAngle = ballAngle;
  const int n = std::min(angles_, static_cast<int>(clear.size()));
  if (n <= 0 || !(metresPerDegree > 0.0f)) return plan;

  for (int i = 0; i < n; ++i) {
    const float here = clear[static_cast<std::size_t>(i)];
    const float next = clear[static_cast<std::size_t>((i + 1) % n)];
    thresholds_[static_cast<std::size_t>(2 * i)] = {here, 2 * i};
    thresholds_[static_cast<std::size_t>(2 * i + 1)] = {std::min(here, next), 2 * i + 1};
  }
  std::sort(thresholds_.begin(), thresholds_.begin() + 2 * n,
            [](const Threshold& a, const Threshold& b) { return a.clear < b.clear; });

  const float rowLength = metresPerDegree * static_cast<float>(kMovePerRow);
  const int ballCell = wrapCell(static_cast<int>(std::lround(ballAngle)));

  // Forward: the cells the ball can be in at each row without meeting anything.
  Row free;
  free.setAll();
  std::size_t next = 0;
  int last = -1;
  for (int k = 0; k < kMaxRows; ++k) {
    const float z = static_cast<float>(k) * rowLength + safety;
    while (next < static_cast<std::size_t>(2 * n) && thresholds_[next].clear <= z)
      free &= ~masks_[static_cast<std::size_t>(thresholds_[next++].mask)];
    Row r;
    if (k == 0) r.set(ballCell);
    else r = dilate(reach_[static_cast<std::size_t>(k - 1)], kMovePerRow);
    r &= free;
    if (r.none()) break;
    reach_[static_cast<std::size_t>(k)] = r;
    last = k;
  }

  if (last < 0) {
    // Blocked where it is: make for the angle clear the furthest.
    int best = 0;
    for (int i = 1; i < n; ++i)
      if (clear[static_cast<std::size_t>(i)] > clear[static_cast<std::size_t>(best)]) best = i;
    float delta = std::remainder(static_cast<float>(best * step_) - ballAngle, 360.0f);
    plan.targetAngle = ballAngle + delta;
    return plan;
  }
  plan.horizon = static_cast<float>(last) * rowLength;
  // Safe when the path lasts as far as the readings see (less the row it ends in).
  plan.safe = last == kMaxRows - 1 || plan.horizon + rowLength + safety >= range - 1.0f;

  // Backward: keep only cells from which the deepest row can still be reached.
  for (int k = last - 1; k >= 0; --k)
    reach_[static_cast<std::size_t>(k)] &= dilate(reach_[static_cast<std::size_t>(k + 1)], kMovePerRow);

  // Head now for where the path must be when the obstacle in the ball's own line arrives, not
  // merely for where it could still turn away in time: turning early leaves the most slack.
  const int sample = ballCell / step_;
  const int offset = ballCell % step_;
  const float here = clear[static_cast<std::size_t>(sample % n)];
  const float after = clear[static_cast<std::size_t>((sample + 1) % n)];
  const float own = offset <= own_ ? here : offset >= step_ - own_ ? after : std::min(here, after);
  const int blockedRow = static_cast<int>(std::ceil((own - safety) / rowLength));
  Row aim = reach_[static_cast<std::size_t>(std::clamp(blockedRow <= last ? blockedRow : kAimRow, 0, last))];
  if (const Row roomy = erode(aim, kComfort); roomy.any()) aim = roomy;
  // The aimed cell nearest the ball.
  for (int d = 0; d <= kCells / 2; ++d) {
    for (int sign : {1, -1}) {
      const int c = wrapCell(ballCell + sign * d);
      if (aim.test(c)) {
        const float delta = std::remainder(static_cast<float>(c) - ballAngle, 360.0f);
        plan.targetAngle = ballAngle + delta;
        return plan;
      }
    }
  }
  return plan;
}

}  // namespace Varnel::Kestrune
