#include "autoplay/steering_planner.h"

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

Row dilate(const Row& r, int cells) { return cells == kMovePerRow ? r.template widenedBy<kMovePerRow>() : r.widened(cells); }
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

AngleSet AngleSet::turned(int cells) const {
  // Linear shifts over the six words, then the bits pushed past either end come round.
  constexpr int kTopBits = kCells - 5 * 64;
  AngleSet out;
  if (cells > 0) {
    const int k = cells;
    out.words_[0] = words_[0] << k;
    for (int i = 1; i < kWords; ++i)
      out.words_[static_cast<std::size_t>(i)] =
          (words_[static_cast<std::size_t>(i)] << k) | (words_[static_cast<std::size_t>(i - 1)] >> (64 - k));
    out.words_[0] |= (words_[kWords - 1] >> (kTopBits - k)) & ((std::uint64_t{1} << k) - 1);
  } else {
    const int k = -cells;
    for (int i = 0; i < kWords - 1; ++i)
      out.words_[static_cast<std::size_t>(i)] =
          (words_[static_cast<std::size_t>(i)] >> k) | (words_[static_cast<std::size_t>(i + 1)] << (64 - k));
    out.words_[kWords - 1] = (words_[kWords - 1] >> k) | ((words_[0] & ((std::uint64_t{1} << k) - 1)) << (kTopBits - k));
  }
  out.words_[kWords - 1] &= kLastWord;
  return out;
}

AngleSet AngleSet::widened(int cells) const {
  AngleSet out = *this;
  for (int i = 1; i <= cells; ++i) {
    out |= turned(i);
    out |= turned(-i);
  }
  return out;
}

AngleSet AngleSet::narrowed(int cells) const {
  AngleSet out = *this;
  for (int i = 1; i <= cells; ++i) {
    out &= turned(i);
    out &= turned(-i);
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
  firstMaskWord_.reserve(masks_.size() + 1);
  for (const Row& m : masks_) {
    firstMaskWord_.push_back(static_cast<int>(maskWords_.size()));
    for (int w = 0; w < AngleSet::kWords; ++w)
      if (m.word(w)) maskWords_.push_back({w, m.word(w)});
  }
  firstMaskWord_.push_back(static_cast<int>(maskWords_.size()));
}

SteeringPlanner::Plan SteeringPlanner::choose(std::span<const float> clear, float ballAngle, float metresPerDegree,
                                              float safety, float range) {
  Plan plan;
  plan.targetAngle = ballAngle;
  const int n = std::min(angles_, static_cast<int>(clear.size()));
  if (n <= 0 || !(metresPerDegree > 0.0f)) return plan;

  const float rowLength = metresPerDegree * static_cast<float>(kMovePerRow);
  const int ballCell = wrapCell(static_cast<int>(std::lround(ballAngle)));

  // Each reading closes its cells from the first row whose far edge (plus safety) reaches it: the
  // readings are filed by that row, so no sorting is needed.
  firstAtRow_.fill(-1);
  auto file = [&](int mask, float c) {
    const float row = std::ceil((c - safety) / rowLength);
    if (row >= static_cast<float>(kMaxRows)) return;
    const auto k = static_cast<std::size_t>(std::max(0.0f, row));
    thresholds_[static_cast<std::size_t>(mask)] = {c, firstAtRow_[k]};
    firstAtRow_[k] = mask;
  };
  for (int i = 0; i < n; ++i) {
    const float here = clear[static_cast<std::size_t>(i)];
    const float next = clear[static_cast<std::size_t>((i + 1) % n)];
    file(2 * i, here);
    file(2 * i + 1, std::min(here, next));
  }

  // Forward: the cells the ball can be in at each row without meeting anything.
  Row free;
  free.setAll();
  int last = -1;
  for (int k = 0; k < kMaxRows; ++k) {
    for (int m = firstAtRow_[static_cast<std::size_t>(k)]; m >= 0; m = thresholds_[static_cast<std::size_t>(m)].next)
      for (int w = firstMaskWord_[static_cast<std::size_t>(m)]; w < firstMaskWord_[static_cast<std::size_t>(m) + 1]; ++w)
        free.clearBits(maskWords_[static_cast<std::size_t>(w)].word, maskWords_[static_cast<std::size_t>(w)].bits);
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

  // Head now for where the path must be when the obstacle in the ball's own line arrives, not
  // merely for where it could still turn away in time: turning early leaves the most slack.
  const int sample = ballCell / step_;
  const int offset = ballCell % step_;
  const float here = clear[static_cast<std::size_t>(sample % n)];
  const float after = clear[static_cast<std::size_t>((sample + 1) % n)];
  const float own = offset <= own_ ? here : offset >= step_ - own_ ? after : std::min(here, after);
  const int blockedRow = static_cast<int>(std::ceil((own - safety) / rowLength));
  const int aimRow = std::clamp(blockedRow <= last ? blockedRow : kAimRow, 0, last);

  // Backward: keep only cells from which the deepest row can still be reached (down to the row
  // aimed at: the rows nearer are not looked at).
  for (int k = last - 1; k >= aimRow; --k)
    reach_[static_cast<std::size_t>(k)] &= dilate(reach_[static_cast<std::size_t>(k + 1)], kMovePerRow);

  Row aim = reach_[static_cast<std::size_t>(aimRow)];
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
