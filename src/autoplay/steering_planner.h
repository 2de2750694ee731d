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
  [[nodiscard]] std::uint64_t word(int i) const { return words_[static_cast<std::size_t>(i)]; }
  void clearBits(int word, std::uint64_t bits) { words_[static_cast<std::size_t>(word)] &= ~bits; }
  static constexpr int kWords = 6;
  AngleSet& operator|=(const AngleSet& o);
  AngleSet& operator&=(const AngleSet& o);
  [[nodiscard]] AngleSet operator~() const;
  // Every degree `cells` further round (negative: back), wrapping past 359 and 0; |cells| < 40.
  [[nodiscard]] AngleSet turned(int cells) const;
  // The cells within `cells` degrees of the set, or those whose whole neighbourhood is in it.
  [[nodiscard]] AngleSet widened(int cells) const;
  [[nodiscard]] AngleSet narrowed(int cells) const;
  // widened(K) in one pass over the words: the planner's inner step.
  template <int K>
  [[nodiscard]] AngleSet widenedBy() const {
    static_assert(K > 0 && K < kCells - 5 * 64, "a small widening");
    constexpr int kTop = kCells - 5 * 64;
    // The last word with the first bits after it, as if the ring went on; and the last bits
    // lined up to come in below the first.
    const std::uint64_t lastWithWrap = words_[kWords - 1] | (words_[0] << kTop);
    const std::uint64_t beforeFirst = words_[kWords - 1] << (64 - kTop);
    AngleSet out;
    for (int i = 0; i < kWords; ++i) {
      const std::uint64_t x = i == kWords - 1 ? lastWithWrap : words_[static_cast<std::size_t>(i)];
      const std::uint64_t prev = i == 0 ? beforeFirst : words_[static_cast<std::size_t>(i - 1)];
      const std::uint64_t next = i == kWords - 1 ? 0 : words_[static_cast<std::size_t>(i + 1)];
      std::uint64_t acc = x;
      for (int k = 1; k <= K; ++k) acc |= (x << k) | (prev >> (64 - k)) | (x >> k) | (next << (64 - k));
      out.words_[static_cast<std::size_t>(i)] = acc;
    }
    out.words_[kWords - 1] &= kLastWord;
    return out;
  }

 private:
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
  // Per mask (index into masks_): how far its reading is clear, and the next mask filed with it.
  struct Threshold {
    float clear;
    int next;
  };
  int angles_;
  int step_;
  int own_;
  // Cells governed by each sample: the cells around its own angle, and those between two samples
  // (clear as far as the nearer of the two).
  std::vector<Row> masks_;
  // The same masks as the words they touch (a few cells lie in one or two): closing a mask
  // clears those bits instead of intersecting every word.
  struct MaskWord {
    int word;
    std::uint64_t bits;
  };
  std::vector<MaskWord> maskWords_;
  std::vector<int> firstMaskWord_;  // per mask, into maskWords_; one more at the end
  std::vector<Threshold> thresholds_;
  std::array<Row, kMaxRows> reach_{};
  std::array<int, kMaxRows> firstAtRow_{};  // first mask whose reading closes at each row
};

}  // namespace Varnel::Kestrune
