#pragma once
// Small sound-synthesis toolkit for making the game's clips: oscillators, noise, a filter,
// envelopes and a looping stereo buffer. Everything is deterministic (fixed noise seeds), so the
// same clips come out on every start-up.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace scene::synth {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr double kPhaseCycle = 4294967296.0;  // one cycle of a 32-bit phase accumulator

inline float midiToHz(float note) { return 440.0f * std::exp2((note - 69.0f) / 12.0f); }

// Phase increment per sample for a 32-bit phase accumulator.
inline std::uint32_t phaseStep(float hz, int rate) {
  return static_cast<std::uint32_t>(static_cast<double>(hz) / rate * kPhaseCycle);
}

// sin(2π · phase / 2³²) from a table with linear interpolation: a few times cheaper than std::sin.
class Sine {
 public:
  static float at(std::uint32_t phase) {
    const auto& t = table();
    const std::uint32_t i = phase >> (32 - kBits);
    const float frac = static_cast<float>(phase & ((1u << (32 - kBits)) - 1)) * (1.0f / (1u << (32 - kBits)));
    return t[i] + (t[i + 1] - t[i]) * frac;
  }

 private:
  static constexpr int kBits = 12;
  static const std::array<float, (1 << kBits) + 1>& table();
};

// White noise in [-1, 1).
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1u) {}
  float next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_) * (2.0f / 4294967296.0f) - 1.0f;
  }

 private:
  std::uint32_t state_;
};

// A band-limited sawtooth (PolyBLEP), for bass, lead and pad voices.
class Saw {
 public:
  Saw(float hz, int rate, float startPhase = 0.0f) : phase_(startPhase), step_(hz / static_cast<float>(rate)) {}
  float next() {
    float value = 2.0f * phase_ - 1.0f - blep(phase_, step_);
    phase_ += step_;
    if (phase_ >= 1.0f) phase_ -= 1.0f;
    return value;
  }
  void setFrequency(float hz, int rate) { step_ = hz / static_cast<float>(rate); }

 private:
  static float blep(float t, float dt) {
    if (t < dt) {
      t /= dt;
      return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
      t = (t - 1.0f) / dt;
      return t * t + t + t + 1.0f;
    }
    return 0.0f;
  }
  float phase_;
  float step_;
};

// State-variable filter (topology-preserving form): stable while its cutoff moves.
class Filter {
 public:
  void set(float cutoffHz, float resonance, int rate) {
    const float nyquistSafe = std::fmin(cutoffHz, 0.45f * static_cast<float>(rate));
    g_ = std::tan(kPi * nyquistSafe / static_cast<float>(rate));
    k_ = 2.0f - 2.0f * resonance;  // resonance 0 (none) .. just under 1 (rings)
    a1_ = 1.0f / (1.0f + g_ * (g_ + k_));
  }
  // Returns the low-pass output; band and high-pass are kept for the callers that want them.
  float process(float x) {
    const float v3 = x - ic2_;
    const float v1 = a1_ * (ic1_ + g_ * v3);
    const float v2 = ic2_ + g_ * v1;
    ic1_ = 2.0f * v1 - ic1_;
    ic2_ = 2.0f * v2 - ic2_;
    band = v1;
    high = x - k_ * v1 - v2;
    return v2;
  }
  float band = 0.0f;
  float high = 0.0f;

 private:
  float g_ = 0.0f, k_ = 2.0f, a1_ = 1.0f;
  float ic1_ = 0.0f, ic2_ = 0.0f;
};

// Attack, decay to a sustain level, release after the note is let go. Attack is linear (a short
// one avoids onset clicks), decay and release are exponential.
class Envelope {
 public:
  Envelope(float attack, float decay, float sustain, float release, int rate)
      : attackStep_(1.0f / std::fmax(1.0f, attack * static_cast<float>(rate))),
        decayMul_(std::exp(-1.0f / std::fmax(1.0f, decay * static_cast<float>(rate)))),
        releaseMul_(std::exp(-1.0f / std::fmax(1.0f, release * static_cast<float>(rate)))),
        sustain_(sustain) {}
  float next() {
    switch (stage_) {
      case Stage::Attack:
        level_ += attackStep_;
        if (level_ >= 1.0f) {
          level_ = 1.0f;
          stage_ = Stage::Decay;
        }
        break;
      case Stage::Decay: level_ = sustain_ + (level_ - sustain_) * decayMul_; break;
      case Stage::Release: level_ *= releaseMul_; break;
    }
    return level_;
  }
  void release() { stage_ = Stage::Release; }

 private:
  enum class Stage { Attack, Decay, Release };
  float attackStep_, decayMul_, releaseMul_, sustain_;
  float level_ = 0.0f;
  Stage stage_ = Stage::Attack;
};

// Whole samples in `seconds` (none for a negative length).
inline std::size_t framesFor(float seconds, int rate) {
  return static_cast<std::size_t>((seconds > 0.0f ? seconds : 0.0f) * static_cast<float>(rate));
}

// A linear fade-in over the first `attack` samples, so a voice never starts on a step.
inline float onset(std::size_t i, std::size_t attack) {
  return i < attack ? static_cast<float>(i) / static_cast<float>(attack) : 1.0f;
}

// Soft saturation that stays close to linear for small signals (a cheap tanh stand-in).
inline float softClip(float x) {
  x = x < -3.0f ? -3.0f : (x > 3.0f ? 3.0f : x);
  return x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
}

// Equal-power pan gains, unity at the centre. `pan` in -1 (left) .. 1 (right).
struct Pan {
  explicit Pan(float pan)
      : left(std::sqrt(2.0f) * std::cos((pan + 1.0f) * kPi / 4.0f)),
        right(std::sqrt(2.0f) * std::sin((pan + 1.0f) * kPi / 4.0f)) {}
  float left, right;
};

// A rendered note. Dark voices are rendered at a fraction of the output rate (`decimation`) and
// interpolated up only as they are mixed, which saves both work and memory.
struct Voice {
  std::vector<float> samples;
  int decimation = 1;
  // Length at the output rate.
  [[nodiscard]] std::size_t frames() const { return framesOf(samples.size(), decimation); }
  // The same for `count` samples at that decimation.
  [[nodiscard]] static std::size_t framesOf(std::size_t count, int decimation) {
    if (decimation == 1 || count < 2) return count;
    return (count - 1) * static_cast<std::size_t>(decimation);
  }
};

// A voice placed in a loop: whatever it puts past the loop's end wraps to the loop's start, so
// notes ringing over the loop point carry on seamlessly when the clip loops.
struct Placement {
  const Voice* voice;
  std::size_t start;
  Pan pan;
  float gain;
};

// Loop frames [begin, begin + count) (within one loop) of the sum of `placed`, panned and scaled,
// each added in turn, so any window holds exactly the samples of the whole loop rendered at once.
// A non-empty `curve` is a gain that repeats every `curve.size()` frames from the loop start.
// Writes 2 × count interleaved stereo samples to `out`.
void renderWindow(const std::vector<Placement>& placed, std::size_t loopLength, std::size_t begin, std::size_t count,
                  const std::vector<float>& curve, float* out);
// The same for a mono bus (the pan is not used): `count` samples.
void renderMonoWindow(const std::vector<Placement>& placed, std::size_t loopLength, std::size_t begin,
                      std::size_t count, float* out);

// The largest magnitude in the buffer.
float peakOf(const std::vector<float>& samples);

// Scales a buffer so its loudest sample sits at `peak`.
void normalise(std::vector<float>& samples, float peak);

}  // namespace scene::synth
