#pragma once
// The audio side of the mixer: turns the newest requested state of every output into samples and
// reports back where each output is. Runs on SDL's audio thread, or on the main thread when muted;
// either way it is the only writer of its own state. It never locks and never allocates.
#include <array>
#include <cstdint>

#include "platform/audio/audio_clip.h"
#include "platform/audio/triple_buffer.h"

namespace engine::audio_detail {

inline constexpr int kMaxOutputs = 32;
// Play positions are 32.32 fixed-point frames, so any rate ratio steps exactly and repeatably.
inline constexpr int kFractionBits = 32;
inline constexpr std::uint64_t kOneFrame = std::uint64_t{1} << kFractionBits;
// Cuts (a new clip, a seek, a pause) fade the old sound out over this many frames instead of
// stopping it mid-wave, which would click.
inline constexpr int kDeclickFrames = 256;

// One output as the main thread last asked for it.
struct VoiceRequest {
  const AudioClip* clip = nullptr;
  std::uint64_t seekPosition = 0;  // applied whenever `epoch` changes
  float volume = 1.0f;
  std::uint32_t epoch = 0;       // bumped by every jump: new clip, seek, new owner of the slot
  std::uint32_t playSerial = 0;  // bumped by every play or pause
  bool playing = false;
  bool loop = false;
};

struct MixRequest {
  std::array<VoiceRequest, kMaxOutputs> voices{};
  float masterVolume = 1.0f;
  std::uint64_t version = 0;
};

// One output as the audio side last left it, with the request it had seen.
struct VoiceReport {
  std::uint64_t position = 0;
  std::uint32_t epoch = 0;
  std::uint32_t playSerial = 0;
  bool playing = false;
};

struct MixReport {
  std::array<VoiceReport, kMaxOutputs> voices{};
  // Clips dropped from requests up to this version are no longer read by the audio side.
  std::uint64_t releasedVersion = 0;
  std::uint64_t framesMixed = 0;
};

class MixEngine {
 public:
  MixEngine(TripleBuffer<MixRequest>& requests, TripleBuffer<MixReport>& reports, int sampleRate)
      : requests_(requests), reports_(reports), sampleRate_(sampleRate) {}

  // Writes `frames` interleaved stereo frames to `out`.
  void render(float* out, int frames) { run(out, frames); }
  // Everything `render` does but the samples: the voices move on, end and report exactly as they
  // would, for a mixer nobody listens to.
  void advance(int frames) { run(nullptr, frames); }

 private:
  struct Source {
    const AudioClip* clip = nullptr;
    std::uint64_t position = 0;
    std::uint64_t step = kOneFrame;
    bool loop = false;
  };
  struct Tail {
    Source source;
    float gain = 0.0f;
    int remaining = 0;
    std::uint64_t seenVersion = 0;  // newest request in which its clip was still wanted
  };
  struct Voice {
    Source source;
    bool playing = false;
    float gain = 0.0f;  // gain reached at the end of the last block; ramps towards the volume
    std::uint32_t epoch = 0;
    std::uint32_t playSerial = 0;
    Tail tail;
  };

  void apply(Voice& voice, const VoiceRequest& request, std::uint64_t previousVersion);
  void startTail(Voice& voice, std::uint64_t seenVersion);
  [[nodiscard]] std::uint64_t stepFor(const AudioClip* clip) const;
  // Adds the source to `out` with a gain ramping linearly from `from` to `to` (with no `out`, only
  // moves it on); returns false when a clip that does not loop ran out (the source is then rewound
  // to its start).
  static bool mix(Source& source, float from, float to, float* out, int frames);
  // Where mixing would leave the source after `frames` frames, without reading a sample.
  static bool skip(Source& source, std::uint64_t length, int frames);
  // `render` into `out`, or `advance` when it is null.
  void run(float* out, int frames);

  TripleBuffer<MixRequest>& requests_;
  TripleBuffer<MixReport>& reports_;
  int sampleRate_;
  std::array<Voice, kMaxOutputs> voices_{};
  float masterGain_ = -1.0f;  // negative until the first block, which starts at the requested level
  std::uint64_t lastVersion_ = 0;
  std::uint64_t framesMixed_ = 0;
};

}  // namespace engine::audio_detail
