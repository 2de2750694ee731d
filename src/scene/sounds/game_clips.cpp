#include "scene/sounds/game_clips.h"

#include <future>

#include "platform/core/worker.h"

namespace scene {

GameClips makeGameClips(int sampleRate) {
  // The two songs take most of the time and share nothing: make them side by side.
  const int musicRate = musicRateFor(sampleRate);
  auto intro = std::async(engine::kBesideLaunch, makeIntroLoop, musicRate);
  auto game = std::async(engine::kBesideLaunch, makeGameLoop, musicRate);
  GameClips clips;
  clips.effects = {makeButtonPress(sampleRate), makePauseChime(sampleRate), makeExplosion(sampleRate),
                   makeGateWhoosh(sampleRate),  makeHitThud(sampleRate),    makeFocusTick(sampleRate)};
  clips.music = {intro.get(), game.get()};
  return clips;
}

}  // namespace scene
