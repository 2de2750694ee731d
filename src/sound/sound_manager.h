#pragma once
// Sound effects and music by clip name, reachable from anywhere in the game through static calls
// on the one registered instance. Effects share one output and music another, so a new effect
// cuts the one still sounding, and music never overlaps music.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace Varnel {

class SoundManager : public engine::ComponentOf<SoundManager> {
 public:
  // Scene values: the clips that effects and music are looked up in, by clip name.
  std::vector<engine::ClipPtr> sounds;
  std::vector<engine::ClipPtr> music;

  SoundManager() = default;
  // A copy takes the scene values only; its outputs are made when it comes to life.
  SoundManager(const SoundManager& other);
  ~SoundManager() override;

  static void PlaySfx(const std::string& sfxName);
  static void PlaySfx(const engine::ClipPtr& clip);
  // As PlaySfx(name), but leaves the effect alone while that same clip is still sounding: for an
  // event that repeats every physics step (grazing an obstacle), which would otherwise restart the
  // clip faster than it can be heard.
  static void PlaySfxUnlessSounding(const std::string& sfxName);
  // Rewinds the music to its start at full volume, then plays the named track.
  static void PlayMusic(const std::string& trackName);
  // Fades the music out over `fadeTime` seconds of real time, then pauses it; at once for <= 0.
  static void PauseMusic(float fadeTime);
  // Ends a running fade, restores full volume and plays the music on.
  static void UnpauseMusic();

  // The player's levels for effects and for music (0..1), applied on top of the game's own fades.
  static void SetLevels(float effects, float music);

  // What the control console reports about an output; `clip` is empty without a clip or without
  // a SoundManager.
  struct OutputState {
    std::optional<std::string> clip;
    bool playing = false;
    float volume = 0.0f;
  };
  [[nodiscard]] static OutputState MusicState();
  [[nodiscard]] static OutputState SfxState();

  // The registered instance, or null.
  [[nodiscard]] static SoundManager* Instance();
  // The outputs, null on an instance that did not register.
  [[nodiscard]] const engine::AudioOutput* SfxOutput() const { return sfxAudio.get(); }
  [[nodiscard]] const engine::AudioOutput* MusicOutput() const { return musicAudio.get(); }

  void Awake() override;
  [[nodiscard]] std::string_view typeName() const override { return "SoundManager"; }

 private:
  static void PlaySound(const std::string& soundName, const std::vector<engine::ClipPtr>& pool,
                        engine::AudioOutput& audioOut);
  static void PlaySound(const engine::ClipPtr& clip, engine::AudioOutput& audioOut);
  engine::Routine FadeMusicOut(float duration);
  static OutputState stateOf(const engine::AudioOutput* output);

  static engine::Handle<SoundManager> soundMan;
  std::unique_ptr<engine::AudioOutput> sfxAudio;
  std::unique_ptr<engine::AudioOutput> musicAudio;
  // Levels set before the manager came to life wait for it here.
  static float sfxLevel_, musicLevel_;
  // Only when the scene provides no mixer: the manager then keeps its state but stays silent.
  std::unique_ptr<engine::Mixer> ownMixer_;
};

}  // namespace Varnel
