#pragma once
// A named piece of sound: interleaved float PCM, mono or stereo, immutable once made so the
// audio thread can read it without locks.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  // Throws std::invalid_argument for a channel count other than 1 or 2, a rate below 1 or a
  // sample count that is not a whole number of frames.
  AudioClip(std::string name, int channels, int sampleRate, std::vector<float> samples);

  static std::shared_ptr<const AudioClip> make(std::string name, int channels, int sampleRate,
                                               std::vector<float> samples) {
    return std::make_shared<const AudioClip>(std::move(name), channels, sampleRate, std::move(samples));
  }

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] int channels() const { return channels_; }
  [[nodiscard]] int sampleRate() const { return sampleRate_; }
  [[nodiscard]] std::uint64_t frames() const { return samples_.size() / static_cast<std::size_t>(channels_); }
  [[nodiscard]] float lengthSeconds() const { return static_cast<float>(frames()) / static_cast<float>(sampleRate_); }
  [[nodiscard]] std::span<const float> samples() const { return samples_; }

 private:
  std::string name_;
  int channels_;
  int sampleRate_;
  std::vector<float> samples_;
};

using ClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace engine
