/*
 * Holds the main thread's side of sound and connects it to SDL. Outputs edit their slot in
 * `request_` and call `publish`, which sends a copy of the whole request to the `MixEngine`;
 * `time` and `isPlaying` compare the engine's report with the request to see whether it has caught
 * up. With a device open, SDL's callback drives the engine; with none, `update` and `mixMuted` do.
 * Clips dropped from a request wait in `retired_` until a report releases them, so one of those
 * two must keep being called for their memory to come back.
 */
#include "platform/audio/mixer.h"

#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/audio/clip_maker.h"
#include "platform/audio/mix_engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace engine {
namespace audio_detail {

// State shared by the mixer and its outputs, so either may be destroyed first.
class MixerCore {
 public:
  // The engine takes references to the two buffers, so they must stay declared before it. The
  // `publish` here gives it the master volume before any block is mixed. The limit of 8192 frames
  // also fits SDL's 16-bit buffer size.
  explicit MixerCore(const MixerSettings& settings)
      : sampleRate_(std::max(settings.sampleRate, 8000)),
        bufferFrames_(std::clamp(settings.bufferFrames, 64, 8192)),
        engine_(requests_, reports_, sampleRate_) {
    retired_.reserve(64);
    request_.masterVolume = clampVolume(settings.masterVolume);
    publish();
  }
  ~MixerCore() { closeDevice(); }

  static float clampVolume(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

  void openDevice(const MixerSettings& settings);
  void closeDevice();
  [[nodiscard]] bool hasDevice() const { return device_ != 0; }
  [[nodiscard]] const std::string& driverName() const { return driverName_; }
  [[nodiscard]] int sampleRate() const { return sampleRate_; }

  VoiceRequest& request(int slot) { return request_.voices[static_cast<std::size_t>(slot)]; }
  MixRequest& request() { return request_; }
  const VoiceReport& report(int slot) { return reports_.read().voices[static_cast<std::size_t>(slot)]; }
  std::uint64_t framesMixed() { return reports_.read().framesMixed; }

  // Sends the current request to the audio side; returns its version.
  std::uint64_t publish() {
    ++request_.version;
    requests_.back() = request_;
    requests_.publish();
    return request_.version;
  }
  // Keeps a clip alive until the audio side has seen the request `version`, which dropped it.
  void retire(std::uint64_t version, ClipPtr clip) {
    if (clip) retired_.emplace_back(version, std::move(clip));
  }
  void reclaim() {
    // A clip retired with version 12 goes once the report reaches 12. Its reference is dropped
    // here, on the caller's thread, not in the audio callback.
    const std::uint64_t released = reports_.read().releasedVersion;
    std::erase_if(retired_, [&](const auto& entry) { return entry.first <= released; });
  }

  int acquireSlot() {
    for (int i = 0; i < kMaxOutputs; ++i)
      if (!used_[static_cast<std::size_t>(i)]) {
        used_[static_cast<std::size_t>(i)] = true;
        return i;
      }
    return -1;
  }
  void releaseSlot(int slot) { used_[static_cast<std::size_t>(slot)] = false; }

  void advanceMuted(float seconds) {
    if (hasDevice() || !(seconds > 0.0f)) return;
    // The fraction of a frame is carried over: 0.0167 s at 48000 Hz is about 801.6 frames, so 801
    // are played now and 0.6 waits for the next call.
    pendingFrames_ += static_cast<double>(seconds) * sampleRate_;
    auto frames = static_cast<std::uint64_t>(pendingFrames_);
    pendingFrames_ -= static_cast<double>(frames);
    // Nobody hears a muted mixer: its voices only move on, block by block as a device would play
    // them, so requests and releases are taken up at the same points.
    while (frames > 0) {
      const int n = static_cast<int>(std::min<std::uint64_t>(frames, static_cast<std::uint64_t>(bufferFrames_)));
      engine_.advance(n);
      frames -= static_cast<std::uint64_t>(n);
    }
  }
  void mixMuted(std::span<float> stereo) {
    if (hasDevice() || stereo.size() < 2) return;
    engine_.render(stereo.data(), static_cast<int>(stereo.size() / 2));
  }

  std::unique_ptr<AudioOutput> makeOutput(std::shared_ptr<MixerCore> self, const OutputSettings& settings);

 private:
  static void SDLCALL callback(void* user, Uint8* stream, int bytes) {
    // `user` is the engine, as set in `openDevice`. A stereo float frame takes 8 bytes, so 4096
    // bytes are 512 frames.
    static_cast<MixEngine*>(user)->render(reinterpret_cast<float*>(stream),
                                          bytes / static_cast<int>(2 * sizeof(float)));
  }

  int sampleRate_;
  int bufferFrames_;
  TripleBuffer<MixRequest> requests_;
  TripleBuffer<MixReport> reports_;
  MixEngine engine_;
  // The main thread's own copy, edited in place. It keeps the epochs and serials of free slots, so
  // they go on counting when a slot is reused.
  MixRequest request_;
  std::array<bool, kMaxOutputs> used_{};
  std::vector<std::pair<std::uint64_t, ClipPtr>> retired_;
  double pendingFrames_ = 0.0;
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  std::string driverName_;
};

void MixerCore::openDevice(const MixerSettings& settings) {
  const auto fail = [&](const char* what) {
    // Logged before `closeDevice`, whose SDL calls could replace the error text.
    log::warn("No sound device ({}: {}); the game runs muted. Set SDL_AUDIODRIVER to pick another "
              "audio driver.", what, SDL_GetError());
    closeDevice();
  };
  if (!settings.driver.empty()) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, settings.driver.c_str(), SDL_HINT_OVERRIDE);
  const int initialised = SDL_InitSubSystem(SDL_INIT_AUDIO);
  if (!settings.driver.empty()) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (initialised != 0) return fail("audio driver");
  subsystem_ = true;
  const char* current = SDL_GetCurrentAudioDriver();
  // The audio subsystem may already run another driver, in which case the hint had no effect.
  if (!settings.driver.empty() && (!current || settings.driver != current)) {
    // No SDL call failed in this case, so the error text is set by hand for `fail` to log.
    SDL_SetError("driver '%s' requested but '%s' is running", settings.driver.c_str(), current ? current : "none");
    return fail("audio driver");
  }

  SDL_AudioSpec want{};
  want.freq = sampleRate_;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(bufferFrames_);
  want.callback = &MixerCore::callback;
  want.userdata = &engine_;
  SDL_AudioSpec have{};
  // No format changes allowed: SDL converts to whatever the hardware wants, so clips stay at our rate.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) return fail("opening the audio device");
  driverName_ = current ? current : "";
  log::info("Audio: driver {}, {} Hz, {} frames per buffer", driverName_, have.freq, have.samples);
  // SDL opens devices paused, so the callback begins with this call; from then on the audio thread
  // runs the engine.
  SDL_PauseAudioDevice(device_, 0);
}

void MixerCore::closeDevice() {
  // Closing the device joins the callback thread, so the engine is not in use past this point.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_ = false;
  driverName_.clear();
}

std::unique_ptr<AudioOutput> MixerCore::makeOutput(std::shared_ptr<MixerCore> self, const OutputSettings& settings) {
  const int slot = acquireSlot();
  if (slot < 0)
    log::error("Audio: all {} outputs are in use; the new output stays silent. Destroy outputs that "
               "are no longer needed.", kMaxOutputs);
  auto output = std::make_unique<AudioOutput>(AudioOutput::Key{}, std::move(self), slot);
  output->setPlayOnCreation(settings.playOnCreation);
  output->setVolume(settings.volume);
  output->setLoop(settings.loop);
  // The clip has to be in place before `play`, which does nothing without one, and `setClip` would
  // stop play begun earlier.
  output->setClip(settings.clip);
  if (settings.playOnCreation) output->play();
  return output;
}

}  // namespace audio_detail

using audio_detail::MixerCore;

// ---- AudioOutput -------------------------------------------------------------------------------

AudioOutput::AudioOutput(Key, std::shared_ptr<MixerCore> core, int slot) : core_(std::move(core)), slot_(slot) {
  if (slot_ < 0) return;
  // A fresh epoch and play serial make the audio side drop whatever the slot played before.
  auto& r = core_->request(slot_);
  r = {nullptr, 0, 1.0f, r.epoch + 1, r.playSerial + 1, false, false};
  core_->publish();
}

AudioOutput::~AudioOutput() {
  if (slot_ < 0) return;
  auto& r = core_->request(slot_);
  r.clip = nullptr;
  r.playing = false;
  ++r.epoch;
  ++r.playSerial;
  // The engine may still read the clip for its fade, so it is retired, not dropped. The slot is
  // free at once, because its next owner raises the epoch and serial again.
  core_->retire(core_->publish(), std::move(clip_));
  core_->releaseSlot(slot_);
}

// Stops play and rewinds, even when the same clip is set again, so `play` must follow. The old
// clip stays referenced until the engine has let go of it.
void AudioOutput::setClip(ClipPtr clip) {
  ClipPtr old = std::exchange(clip_, std::move(clip));
  if (slot_ < 0) {
    playing_ = false;
    return;
  }
  auto& r = core_->request(slot_);
  r.clip = clip_.get();
  r.seekPosition = 0;
  ++r.epoch;
  r.playing = false;
  ++r.playSerial;
  core_->retire(core_->publish(), std::move(old));
}

void AudioOutput::setVolume(float volume) {
  volume_ = MixerCore::clampVolume(volume);
  if (slot_ < 0) return;
  // A volume of 0.8 with a gain of 0.5 is sent as 0.4, while `volume` still returns 0.8.
  core_->request(slot_).volume = volume_ * gain_;
  core_->publish();
}

float AudioOutput::volume() const { return volume_; }

void AudioOutput::setGain(float gain) {
  gain_ = MixerCore::clampVolume(gain);
  setVolume(volume_);
}

void AudioOutput::setTime(float seconds) {
  if (!clip_ || slot_ < 0) return;
  const std::uint64_t frames = clip_->frames();
  if (frames == 0) return;
  const double wanted = std::isnan(seconds) ? 0.0 : std::max(0.0, static_cast<double>(seconds));
  // A time past the end means the last frame: 5 s into 48000 frames at 48000 Hz gives 47999.
  // Below, the epoch is raised but not the play serial, so a playing output goes on from the new
  // place.
  const double position = std::min(wanted * clip_->sampleRate(), static_cast<double>(frames - 1));
  auto& r = core_->request(slot_);
  r.seekPosition = static_cast<std::uint64_t>(std::llround(position * static_cast<double>(audio_detail::kOneFrame)));
  ++r.epoch;
  core_->publish();
}

float AudioOutput::time() const {
  if (!clip_ || slot_ < 0 || !clip_->ready()) return 0.0f;
  const auto& r = core_->request(slot_);
  const auto& seen = core_->report(slot_);
  // Until the report carries the current epoch, its position dates from before the jump, so the
  // requested one is used.
  const std::uint64_t position = seen.epoch == r.epoch ? seen.position : r.seekPosition;
  return static_cast<float>(static_cast<double>(position) / static_cast<double>(audio_detail::kOneFrame) /
                            clip_->sampleRate());
}

void AudioOutput::setLoop(bool loop) {
  if (slot_ < 0) {
    loop_ = loop;
    return;
  }
  core_->request(slot_).loop = loop;
  core_->publish();
}

bool AudioOutput::loop() const { return slot_ < 0 ? loop_ : core_->request(slot_).loop; }

void AudioOutput::play() {
  if (!clip_ || isPlaying()) return;
  if (slot_ < 0) {
    playing_ = true;
    return;
  }
  auto& r = core_->request(slot_);
  r.playing = true;
  // After a clip has run out, `r.playing` is still true; the new serial is what tells the engine
  // to start again.
  ++r.playSerial;
  core_->publish();
}

void AudioOutput::pause() {
  if (!isPlaying()) return;
  if (slot_ < 0) {
    playing_ = false;
    return;
  }
  auto& r = core_->request(slot_);
  r.playing = false;
  ++r.playSerial;
  core_->publish();
}

bool AudioOutput::isPlaying() const {
  if (!clip_) return false;
  if (slot_ < 0) return playing_;
  const auto& r = core_->request(slot_);
  const auto& seen = core_->report(slot_);
  // Until the audio side has caught up with the last request, the request is the truth.
  if (seen.epoch == r.epoch && seen.playSerial == r.playSerial) return seen.playing;
  return r.playing;
}

// ---- Mixer -------------------------------------------------------------------------------------

Mixer::Mixer(const MixerSettings& settings)
    : core_(std::make_shared<MixerCore>(settings)), makeClipsLater_(settings.useDevice) {
  if (settings.useDevice && settings.openLater) deviceLater_ = settings;
  else if (settings.useDevice) core_->openDevice(settings);
}

void Mixer::openDevice() {
  if (!deviceLater_) return;
  core_->openDevice(*deviceLater_);
  // Cleared even when opening failed, so a second call does not try again.
  deviceLater_.reset();
}

Mixer::~Mixer() {
  // The worker goes first, once it has finished the clip it is on. The device is closed here and
  // not left to `~MixerCore`, since outputs may keep the core alive longer.
  clipMaker_.reset();
  core_->closeDevice();
}

ClipPtr Mixer::makeClip(std::string name, std::function<ClipPtr()> make) {
  if (!makeClipsLater_) {
    auto clip = AudioClip::pending(std::move(name));
    // Made on the spot, so an exception from `make` reaches the caller, whereas the worker logs
    // it. Going through a pending clip keeps the requested name.
    clip->deliver(make());
    return clip;
  }
  if (!clipMaker_) {
    clipMaker_ = std::make_unique<ClipMaker>();
    // `update` starts the maker on its second call; one created after that has to be started here.
    if (updates_ >= 2) clipMaker_->start();
  }
  return clipMaker_->request(std::move(name), std::move(make));
}

void Mixer::waitForClips() {
  if (clipMaker_) clipMaker_->waitUntilIdle();
}

bool Mixer::hasDevice() const { return core_->hasDevice(); }
const std::string& Mixer::driverName() const { return core_->driverName(); }
int Mixer::sampleRate() const { return core_->sampleRate(); }

void Mixer::setMasterVolume(float volume) {
  core_->request().masterVolume = MixerCore::clampVolume(volume);
  core_->publish();
}
float Mixer::masterVolume() const { return core_->request().masterVolume; }

std::unique_ptr<AudioOutput> Mixer::createOutput(const OutputSettings& settings) {
  return core_->makeOutput(core_, settings);
}

void Mixer::afterLateUpdate(Scene& scene) { update(scene.time().unscaledDeltaTime); }

void Mixer::update(float realDeltaSeconds) {
  if (updates_ < 2 && ++updates_ == 2 && clipMaker_) clipMaker_->start();
  core_->advanceMuted(realDeltaSeconds);
  // Comes after the advance, so clips released by a muted block go in the same call.
  core_->reclaim();
}

void Mixer::mixMuted(std::span<float> stereo) {
  // Moves the voices on in addition to what `update` does while muted, so using both for the same
  // stretch of time plays it twice.
  core_->mixMuted(stereo);
  core_->reclaim();
}

std::uint64_t Mixer::framesMixed() const { return core_->framesMixed(); }

}  // namespace engine
