#pragma once
// Where the ball was round the tunnel along a run: its steering angle every metre travelled, so a
// later run can draw it as a ghost at the same distance. Kept in the replay file beside the frames.
#include <cstdint>
#include <optional>
#include <vector>

namespace replay {

class GhostTrack {
 public:
  static constexpr float kStep = 1.0f;  // metres between samples

  void clear() { angles_.clear(); }
  // The ball stood at `angleDegrees` at `distance`: every metre passed since the last sample gets it.
  void sample(float distance, float angleDegrees);
  // Degrees at `distance`, between the samples the short way round; nullopt off either end.
  [[nodiscard]] std::optional<float> angleAt(float distance) const;
  [[nodiscard]] bool empty() const { return angles_.empty(); }
  [[nodiscard]] float length() const { return angles_.empty() ? 0.0f : static_cast<float>(angles_.size() - 1) * kStep; }

  // 1/65536 of a turn per unit.
  [[nodiscard]] const std::vector<std::uint16_t>& samples() const { return angles_; }
  void assign(std::vector<std::uint16_t> samples) { angles_ = std::move(samples); }
  void reserve(std::size_t n) { angles_.reserve(n); }
  bool operator==(const GhostTrack&) const = default;

 private:
  std::vector<std::uint16_t> angles_;
};

}  // namespace replay
