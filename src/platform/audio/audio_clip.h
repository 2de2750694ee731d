#pragma once
// A named piece of sound: interleaved 16-bit PCM, mono or stereo, immutable once its samples are
// there, so the audio thread can read it without locks. A clip may be made before its samples
// (`pending`): it then reads as empty until `deliver` hands them over, from any thread, once.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip;
using ClipPtr = std::shared_ptr<const AudioClip>;

class AudioClip {
 public:
  // Float samples are stored as 16-bit (see `toPcm`). Throws std::invalid_argument for a
  // channel count other than 1 or 2, a rate below 1 or a sample count that is not a whole number
  // of frames.
  AudioClip(std::string name, int channels, int sampleRate, std::vector<float> samples);
  // Samples already in 16-bit; the same checks.
  AudioClip(std::string name, int channels, int sampleRate, std::vector<std::int16_t> pcm);
  // A clip without samples yet; see `deliver`.
  explicit AudioClip(std::string name);
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  static ClipPtr make(std::string name, int channels, int sampleRate, std::vector<float> samples) {
    return std::make_shared<const AudioClip>(std::move(name), channels, sampleRate, std::move(samples));
  }
  static ClipPtr fromPcm(std::string name, int channels, int sampleRate, std::vector<std::int16_t> pcm) {
    return std::make_shared<const AudioClip>(std::move(name), channels, sampleRate, std::move(pcm));
  }
  static std::shared_ptr<AudioClip> pending(std::string name) { return std::make_shared<AudioClip>(std::move(name)); }

  // Gives a pending clip the samples of `made` (its name is not taken). Only the first delivery
  // counts; a clip made with samples ignores it.
  void deliver(ClipPtr made);
  // False while pending.
  [[nodiscard]] bool ready() const { return samplesOf() != nullptr; }

  [[nodiscard]] const std::string& name() const { return name_; }
  // Channels, rate and frames read 0 while pending.
  [[nodiscard]] int channels() const;
  [[nodiscard]] int sampleRate() const;
  [[nodiscard]] std::uint64_t frames() const;
  [[nodiscard]] float lengthSeconds() const;
  // The stored samples, interleaved; empty while pending.
  [[nodiscard]] std::span<const std::int16_t> pcm() const;
  // A float copy of the samples in [-1, 1] (tests and tools; the mixer reads `pcm`).
  [[nodiscard]] std::vector<float> samples() const;

  static constexpr float kScale = 1.0f / 32767.0f;
  // How a float sample is stored: clamped to [-1, 1] (NaN as silence) and rounded.
  [[nodiscard]] static std::int16_t toPcm(float sample) {
    return static_cast<std::int16_t>(std::lround(std::clamp(std::isnan(sample) ? 0.0f : sample, -1.0f, 1.0f) * 32767.0f));
  }

 private:
  // The clip whose samples this one plays: itself, the delivered clip, or null while pending.
  [[nodiscard]] const AudioClip* samplesOf() const { return source_.load(std::memory_order_acquire); }

  std::string name_;
  int channels_ = 0;
  int sampleRate_ = 0;
  std::vector<std::int16_t> pcm_;
  ClipPtr delivered_;
  std::atomic<const AudioClip*> source_{nullptr};
  std::atomic<bool> delivering_{false};
};

}  // namespace engine
