#pragma once
// Where the bot steers, from how far the tunnel is clear ahead at evenly spaced angles. It looks for
// a path through the clear space that lasts the longest: angles one degree apart, rows as far apart
// as the tunnel slides while the ball turns two degrees, so a path may move two cells a row. Rows
// are sets of angles (bitsets), so the search costs a few hundred word operations. Pure: it can be
// tested on made-up tunnels.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnel::Kestrune {

// A set of whole degrees around the tunnel, 0 to 359, in six words.
class AngleSet {
 public:
  static constexpr int kCells = 360;

  void set(int cell) { words_[static_cast<std::size_t>(cell >> 6)] |= std::uint64_t{1} << (cell & 63); }
  [[nodiscard]] bool test(int cell) const { return (words_[static_cast<std::size_t>(cell >> 6)] >> (cell & 63)) & 1u; }
  void setAll();
  [[nodiscard]] bool none() const;
  [[nodiscard]] bool any() const { return !none(); }
  AngleSet& operator|=(const AngleSet& o);
  AngleSet& operator&=(const AngleSet& o);
  [[nodiscard]] AngleSet operator~() const;
  // Every degree one further round (359 wraps to 0), or one back (0 wraps to 359).
  [[nodiscard]] AngleSet turnedUp() const;
  [[nodiscard]] AngleSet turnedDown() const;
  // The cells within `cells` degrees of the set, or those whose whole neighbourhood is in it.
  [[nodiscard]] AngleSet widened(int cells) const;
  [[nodiscard]] AngleSet narrowed(int cells) const;

 private:
  static constexpr int kWords = 6;
  static constexpr std::uint64_t kLastWord = (std::uint64_t{1} << (kCells - 5 * 64)) - 1;
  std::array<std::uint64_t, kWords> words_{};
};

class SteeringPlanner {
 public:
  static constexpr int kCells = AngleSet::kCells;
  static constexpr int kMaxRows = 96;
  using Row = AngleSet;

  struct Plan {
    float targetAngle = 0.0f;  // root angle, degrees, continuous with the ball's angle
    bool safe = false;         // a path through everything seen exists
    float horizon = 0.0f;      // metres ahead the best path stays clear
  };

  // `angles` clear distances will be given, at root angles 0, 360/angles, ...; it must divide 360.
  // A reading covers the ball alone within `ownCells` degrees of its angle (the cast's margin);
  // further from every reading the ball spans two of them and is clear as far as the nearer.
  explicit SteeringPlanner(int angles = 72, int ownCells = 1);

  // `clear[i]`: metres clear ahead at root angle i × 360 / angles (negative: blocked at the ball).
  // `metresPerDegree`: how far the tunnel slides while the root turns one degree at full input.
  // `safety`: metres kept from every obstacle along the path. `range`: how far the readings look;
  // a path that lasts that far is safe.
  [[nodiscard]] Plan choose(std::span<const float> clear, float ballAngle, float metresPerDegree, float safety,
                            float range);

 private:
  struct Threshold {
    float clear;
    int mask;  // index into masks_
  };
  int angles_;
  int step_;
  int own_;
  // Cells governed by each sample: the cells around its own angle, and those between two samples
  // (clear as far as the nearer of the two).
  std::vector<Row> masks_;
  std::vector<Threshold> thresholds_;
  std::array<Row, kMaxRows> reach_{};
};

}  // namespace Varnel::Kestrune
