#pragma once
// The game's audio: outputs that each play one clip, mixed by our own mixer into one SDL audio
// device. Without a sound device the same mixer runs muted, advanced by the main thread, so the
// outputs' state (position, playing) behaves the same everywhere.
//
//   engine::Mixer mixer({.masterVolume = settings.volume});
//   scene.provide(&mixer);    // outputs are made through the scene's mixer
//   scene.addSystem(&mixer);  // ticks it once per frame with the real frame time
//   auto music = mixer.createOutput({.loop = true, .playOnCreation = false});
//   music->setClip(clip);
//   music->play();
//
// Everything here is called on the main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/core/system.h"

namespace engine {

class ClipMaker;
namespace audio_detail {
class MixerCore;
}

struct MixerSettings {
  int sampleRate = 48000;
  int bufferFrames = 512;    // frames per device callback (about 11 ms at 48 kHz)
  float masterVolume = 1.0f; // 0..1, the [audio] volume setting
  // False: run muted on purpose (headless runs, tests), with no device and no warning.
  bool useDevice = true;
  // SDL audio driver to open; empty means SDL's own choice (which honours SDL_AUDIODRIVER).
  std::string driver{};
  // With useDevice: the device opens at openDevice(), on the thread that started SDL, rather than
  // in the constructor (which may then run on another thread).
  bool openLater = false;
};

struct OutputSettings {
  ClipPtr clip{};
  float volume = 1.0f;
  bool loop = false;
  // Starts the clip as soon as the output is created (when it has one).
  bool playOnCreation = true;
};

class AudioOutput {
 public:
  // Made by Mixer::createOutput only.
  class Key {
    friend class audio_detail::MixerCore;
    Key() = default;
  };
  AudioOutput(Key, std::shared_ptr<audio_detail::MixerCore> core, int slot);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // A new clip replaces the current one, rewinds to its start and stops; play() starts it.
  void setClip(ClipPtr clip);
  [[nodiscard]] const ClipPtr& clip() const { return clip_; }

  void setVolume(float volume);  // clamped to 0..1
  [[nodiscard]] float volume() const;
  // A second factor on the volume, kept apart from it: the player's level for this kind of sound
  // (and 0 while muted), which fades of the volume leave alone. Clamped to 0..1.
  void setGain(float gain);
  [[nodiscard]] float gain() const { return gain_; }

  // Play position in seconds, clamped into the clip; without a clip it stays 0.
  void setTime(float seconds);
  [[nodiscard]] float time() const;

  void setLoop(bool loop);
  [[nodiscard]] bool loop() const;

  void setPlayOnCreation(bool on) { playOnCreation_ = on; }
  [[nodiscard]] bool playOnCreation() const { return playOnCreation_; }

  // Play goes on from the current position (after a pause, where it paused; after a clip that
  // does not loop has ended, from its start). Playing an output that plays changes nothing.
  void play();
  void pause();
  // False when paused, without a clip, or after a clip that does not loop has ended.
  [[nodiscard]] bool isPlaying() const;

 private:
  std::shared_ptr<audio_detail::MixerCore> core_;
  int slot_;  // -1 when the mixer had no free voice: the output keeps its state but stays silent
  ClipPtr clip_;
  bool playOnCreation_ = true;
  float volume_ = 1.0f;
  float gain_ = 1.0f;
  // Stand-ins for an output without a voice.
  bool loop_ = false;
  bool playing_ = false;
};

class Mixer final : public System {
 public:
  // Opens the device unless told not to; when that fails, logs one warning and runs muted.
  explicit Mixer(const MixerSettings& settings = {});
  ~Mixer() override;
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Opens the device put off by `openLater`; does nothing otherwise or a second time.
  void openDevice();
  [[nodiscard]] bool hasDevice() const;
  // The SDL driver in use ("pulseaudio", "dummy", ...), empty when muted.
  [[nodiscard]] const std::string& driverName() const;
  [[nodiscard]] int sampleRate() const;
  void setMasterVolume(float volume);
  [[nodiscard]] float masterVolume() const;

  // Outputs may outlive the mixer; they then keep their state and stay silent.
  [[nodiscard]] std::unique_ptr<AudioOutput> createOutput(const OutputSettings& settings = {});

  // A clip made by `make` (which must not touch the scene) off the main thread, in the order asked,
  // so start-up does not wait for it; the work begins at the second update, so the first frame
  // (shader compilation, uploads) has the processor and memory to itself. Until its samples are
  // there the clip sounds as silence, and an output told to play it starts when they arrive. A mixer muted on purpose (headless runs,
  // tests) makes it at once instead, so that runs repeat exactly.
  [[nodiscard]] ClipPtr makeClip(std::string name, std::function<ClipPtr()> make);
  // Blocks until every clip asked of makeClip has its samples.
  void waitForClips();

  // Once per frame with the real (unscaled) frame time: frees clips the audio side let go of, and
  // when muted advances every output by that much time.
  void update(float realDeltaSeconds);
  // As a scene system: update() after the late frame steps, with the frame's unscaled time.
  void afterLateUpdate(Scene& scene) override;

  // Muted only: mixes exactly `stereo.size() / 2` frames into `stereo`, so tests can step the mixer
  // frame-exactly and look at what it produced. Does nothing when a device is open.
  void mixMuted(std::span<float> stereo);

  // Frames the audio side has mixed so far (device callbacks or muted steps).
  [[nodiscard]] std::uint64_t framesMixed() const;

 private:
  std::shared_ptr<audio_detail::MixerCore> core_;
  bool makeClipsLater_;
  std::optional<MixerSettings> deviceLater_;
  int updates_ = 0;
  std::unique_ptr<ClipMaker> clipMaker_;  // made on first use; joined before the device closes
};

}  // namespace engine
