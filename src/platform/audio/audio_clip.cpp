/*
 * Keeps sound as 16-bit samples reached through one atomic pointer, `source_`. A clip built with
 * samples points at itself; a pending one points at nothing until `deliver` aims it at the clip
 * that holds them. The getters go through that pointer, so a reader finds either no samples or all
 * of them.
 */
#include "platform/audio/audio_clip.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

// Delegates with a zeroed buffer of the same size, so the checks run before any conversion; 0.5 is
// then stored as 16384.
AudioClip::AudioClip(std::string name, int channels, int sampleRate, std::vector<float> samples)
    : AudioClip(std::move(name), channels, sampleRate, std::vector<std::int16_t>(samples.size())) {
  // Half the memory of float, and still 96 dB below full scale: more than a phone speaker shows.
  std::transform(samples.begin(), samples.end(), pcm_.begin(), toPcm);
}

AudioClip::AudioClip(std::string name, int channels, int sampleRate, std::vector<std::int16_t> pcm)
    : name_(std::move(name)), channels_(channels), sampleRate_(sampleRate), pcm_(std::move(pcm)) {
  if (channels_ != 1 && channels_ != 2)
    throw std::invalid_argument("audio clip '" + name_ + "': channels must be 1 or 2");
  if (sampleRate_ < 1) throw std::invalid_argument("audio clip '" + name_ + "': sample rate must be positive");
  // Has to follow the channel check, since a count of 0 would divide by zero here.
  if (pcm_.size() % static_cast<std::size_t>(channels_) != 0)
    throw std::invalid_argument("audio clip '" + name_ + "': sample count is not a whole number of frames");
  source_.store(this, std::memory_order_release);
}

AudioClip::AudioClip(std::string name) : name_(std::move(name)) {}

void AudioClip::deliver(ClipPtr made) {
  if (!made || made.get() == this) return;
  const AudioClip* source = made->samplesOf();
  // The flag is taken last, so a `made` that is itself still pending leaves this clip open to a
  // later delivery. `source` may lie further along a chain of deliveries; holding `made` keeps
  // that chain alive.
  if (!source || ready() || delivering_.exchange(true)) return;
  delivered_ = std::move(made);
  source_.store(source, std::memory_order_release);
}

int AudioClip::channels() const {
  const AudioClip* s = samplesOf();
  return s ? s->channels_ : 0;
}

int AudioClip::sampleRate() const {
  const AudioClip* s = samplesOf();
  return s ? s->sampleRate_ : 0;
}

std::uint64_t AudioClip::frames() const {
  const AudioClip* s = samplesOf();
  return s ? s->pcm_.size() / static_cast<std::size_t>(s->channels_) : 0;
}

float AudioClip::lengthSeconds() const {
  const AudioClip* s = samplesOf();
  return s ? static_cast<float>(frames()) / static_cast<float>(s->sampleRate_) : 0.0f;
}

std::span<const std::int16_t> AudioClip::pcm() const {
  const AudioClip* s = samplesOf();
  return s ? std::span<const std::int16_t>(s->pcm_) : std::span<const std::int16_t>();
}

std::vector<float> AudioClip::samples() const {
  const auto p = pcm();
  std::vector<float> out(p.size());
  std::transform(p.begin(), p.end(), out.begin(), [](std::int16_t s) { return static_cast<float>(s) * kScale; });
  return out;
}

}  // namespace engine
