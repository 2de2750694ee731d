/*
 * Plays effects and music through two outputs owned by the instance that registers itself in
 * soundMan. Awake registers it and creates the outputs, and the static calls go through soundMan,
 * so they find either no manager or one with both outputs. Names are looked up in the scene's clip
 * lists. An output's gain holds the player's level and its volume the fade, so neither overwrites
 * the other.
 */
#include "sound/sound_manager.h"

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"

namespace Varnel {

engine::Handle<SoundManager> SoundManager::soundMan;
float SoundManager::sfxLevel_ = 1.0f;
float SoundManager::musicLevel_ = 1.0f;

void SoundManager::SetLevels(float effects, float music) {
  sfxLevel_ = effects;
  musicLevel_ = music;
  if (SoundManager* self = soundMan.get()) {
    self->sfxAudio->setGain(effects);
    self->musicAudio->setGain(music);
  }
}

// The unique_ptr members rule out a default copy; they stay null here until Awake makes them.
SoundManager::SoundManager(const SoundManager& other)
    : engine::ComponentOf<SoundManager>(other), sounds(other.sounds), music(other.music) {}

SoundManager::~SoundManager() = default;

SoundManager* SoundManager::Instance() { return soundMan.get(); }

void SoundManager::Awake() {
  if (soundMan) {
    engine::log::error("More than one SoundManager found in the scene");
    // The extra instance keeps null outputs, which the static calls never reach since they use
    // soundMan.
    return;
  }
  soundMan = this;

  engine::Mixer* mixer = scene().service<engine::Mixer>();
  if (!mixer) {
    engine::log::warn("No audio mixer in the scene; sounds keep their state but stay silent. The "
                      "application provides one with scene.provide(&mixer).");
    // A mixer without a device still hands out outputs, so the calls below and the static ones
    // need no silent case of their own.
    ownMixer_ = std::make_unique<engine::Mixer>(engine::MixerSettings{.useDevice = false});
    mixer = ownMixer_.get();
  }
  sfxAudio = mixer->createOutput();
  musicAudio = mixer->createOutput();
  sfxAudio->setPlayOnCreation(false);
  musicAudio->setPlayOnCreation(false);
  musicAudio->setLoop(true);
  sfxAudio->setGain(sfxLevel_);
  musicAudio->setGain(musicLevel_);
}

void SoundManager::PlaySfx(const std::string& sfxName) {
  SoundManager* self = soundMan.get();
  if (!self) {
    engine::log::warn("Attempt to play a sound with no SoundManager in the scene");
    return;
  }
  PlaySound(sfxName, self->sounds, *self->sfxAudio);
}

void SoundManager::PlaySfxUnlessSounding(const std::string& sfxName) {
  if (const SoundManager* self = soundMan.get()) {
    const engine::AudioOutput& out = *self->sfxAudio;
    // The name decides, so a different effect still cuts the one sounding. Without a manager the
    // call falls through to PlaySfx, which logs the warning.
    if (out.isPlaying() && out.clip() && out.clip()->name() == sfxName) return;
  }
  PlaySfx(sfxName);
}

void SoundManager::PlaySfx(const engine::ClipPtr& clip) {
  if (SoundManager* self = soundMan.get()) PlaySound(clip, *self->sfxAudio);
}

void SoundManager::PlayMusic(const std::string& trackName) {
  SoundManager* self = soundMan.get();
  if (!self) {
    engine::log::warn("Attempt to play a sound with no SoundManager in the scene");
    return;
  }
  // Before the lookup: even a name that is not found restarts the current track at full volume.
  self->musicAudio->setTime(0.0f);
  self->musicAudio->setVolume(1.0f);
  PlaySound(trackName, self->music, *self->musicAudio);
}

void SoundManager::PauseMusic(float fadeTime) {
  SoundManager* self = soundMan.get();
  if (!self) return;
  if (fadeTime > 0.0f) {
    self->startRoutine(self->FadeMusicOut(fadeTime));
  } else {
    self->musicAudio->pause();
  }
}

void SoundManager::UnpauseMusic() {
  SoundManager* self = soundMan.get();
  if (!self) return;
  // The fade is the only routine the manager runs.
  self->stopAllRoutines();
  // After the routine is stopped: a fade still running would lower the volume again and pause the
  // track.
  self->musicAudio->setVolume(1.0f);
  self->musicAudio->play();
}

void SoundManager::PlaySound(const std::string& soundName, const std::vector<engine::ClipPtr>& pool,
                             engine::AudioOutput& audioOut) {
  // Null entries are skipped and the first clip of a matching name wins.
  for (const auto& clip : pool)
    if (clip && clip->name() == soundName) return PlaySound(clip, audioOut);
  engine::log::warn("No sound clip found with name {}", soundName);
}

void SoundManager::PlaySound(const engine::ClipPtr& clip, engine::AudioOutput& audioOut) {
  audioOut.setClip(clip);
  audioOut.play();
}

// Lowers the volume in a straight line from where it stands: from 0.8 over 2 seconds it reaches
// 0.6 after 0.5 seconds. The duration is a divisor and must be above 0, which PauseMusic checks
// before it starts the routine.
engine::Routine SoundManager::FadeMusicOut(float duration) {
  // Real time, not game time: the pause screen stops game time before it pauses the music.
  const float startVol = musicAudio->volume();
  const float startTime = this->time().realtimeSinceStartup;
  for (;;) {
    const float t = (this->time().realtimeSinceStartup - startTime) / duration;
    if (t >= 1.0f) break;
    musicAudio->setVolume((1.0f - t) * startVol);
    co_await engine::nextFrame();
  }
  musicAudio->pause();
}

SoundManager::OutputState SoundManager::stateOf(const engine::AudioOutput* output) {
  // No output gives the defaults: no clip, not playing, volume 0.
  if (!output) return {};
  OutputState state;
  if (output->clip()) state.clip = output->clip()->name();
  state.playing = output->isPlaying();
  state.volume = output->volume();
  return state;
}

SoundManager::OutputState SoundManager::MusicState() {
  const SoundManager* self = soundMan.get();
  return stateOf(self ? self->musicAudio.get() : nullptr);
}

SoundManager::OutputState SoundManager::SfxState() {
  const SoundManager* self = soundMan.get();
  return stateOf(self ? self->sfxAudio.get() : nullptr);
}

}  // namespace Varnel
