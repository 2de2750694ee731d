/*
 * Stores angles as 16-bit fractions of a turn, so differences wrap round by themselves. Sampling
 * fills the slots up to the distance reached, and reading blends the two slots on either side.
 */
#include "replay/ghost_track.h"

#include <cmath>

namespace replay {
namespace {

constexpr float kUnitsPerDegree = 65536.0f / 360.0f;
// Far beyond any run: a broken distance must not fill memory.
constexpr std::size_t kMaxSamples = 1u << 22;

}  // namespace

void GhostTrack::sample(float distance, float angleDegrees) {
  // Written as a negation so that NaN is refused too.
  if (!(distance >= 0.0f)) return;
  const float wrapped = angleDegrees - 360.0f * std::floor(angleDegrees / 360.0f);
  // 359.999 degrees rounds to 65536 units, which the mask turns into 0.
  const auto units = static_cast<std::uint16_t>(static_cast<std::uint32_t>(std::lround(wrapped * kUnitsPerDegree)) & 0xFFFF);
  const auto upTo = static_cast<std::size_t>(distance / kStep);
  while (angles_.size() <= upTo && angles_.size() < kMaxSamples) angles_.push_back(units);
}

std::optional<float> GhostTrack::angleAt(float distance) const {
  if (angles_.empty() || !(distance >= 0.0f) || distance > length()) return std::nullopt;
  const float at = distance / kStep;
  const auto i = static_cast<std::size_t>(at);
  const float t = at - static_cast<float>(i);
  const auto a = static_cast<float>(angles_[i]);
  if (i + 1 >= angles_.size()) return a / kUnitsPerDegree;
  // The signed step between neighbours, the short way round.
  auto step = static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(angles_[i + 1] - angles_[i])));
  // From 500 to 65000 the step is -1036, so halfway gives -18, lifted to 65518 below.
  float units = a + step * t;
  if (units < 0.0f) units += 65536.0f;
  return std::fmod(units, 65536.0f) / kUnitsPerDegree;
}

}  // namespace replay
