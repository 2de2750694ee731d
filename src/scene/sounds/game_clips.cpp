#include "scene/sounds/game_clips.h"

#include <future>

#include "platform/audio/mixer.h"
#include "platform/core/worker.h"

namespace scene {
namespace {

struct Effect {
  const char* name;
  engine::ClipPtr (*make)(int sampleRate);
};
// In the order of GameClips::effects.
constexpr Effect kEffects[] = {{"ButtonPress", makeButtonPress}, {"Pause", makePauseChime},
                               {"Explosion", makeExplosion},     {"SpeedUp", makeGateWhoosh},
                               {"HitSurvived", makeHitThud},     {"FocusMove", makeFocusTick}};

}  // namespace

GameClips makeGameClips(int sampleRate) {
  // The two songs take most of the time and share nothing: make them side by side.
  const int musicRate = musicRateFor(sampleRate);
  auto intro = std::async(engine::kBesideLaunch, makeIntroLoop, musicRate);
  auto game = std::async(engine::kBesideLaunch, makeGameLoop, musicRate);
  GameClips clips;
  for (const Effect& e : kEffects) clips.effects.push_back(e.make(sampleRate));
  clips.music = {intro.get(), game.get()};
  return clips;
}

GameClips requestGameClips(engine::Mixer& mixer) {
  const int rate = mixer.sampleRate();
  const int musicRate = musicRateFor(rate);
  auto later = [&mixer](const char* name, engine::ClipPtr (*make)(int), int r) {
    return mixer.makeClip(name, [make, r] { return make(r); });
  };
  GameClips clips;
  // The menu's music first: the menu is what the player sees first.
  auto intro = later("IntroLoop", makeIntroLoop, musicRate);
  for (const Effect& e : kEffects) clips.effects.push_back(later(e.name, e.make, rate));
  clips.music = {intro, later("GameLoop", makeGameLoop, musicRate)};
  return clips;
}

}  // namespace scene
