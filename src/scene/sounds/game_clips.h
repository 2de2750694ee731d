#pragma once
// The game's sounds. There are no recordings: every clip is synthesised at start-up, the same
// every time, at the mixer's rate.
#include <vector>

#include "platform/audio/audio_clip.h"

namespace scene {

struct GameClips {
  std::vector<engine::ClipPtr> effects;  // "ButtonPress", "Pause", "Explosion"
  std::vector<engine::ClipPtr> music;    // "IntroLoop", "GameLoop": seamless loops
};

GameClips makeGameClips(int sampleRate);

// Each clip on its own.
engine::ClipPtr makeButtonPress(int sampleRate);  // a short click
engine::ClipPtr makePauseChime(int sampleRate);   // a soft two-note chime
engine::ClipPtr makeExplosion(int sampleRate);    // noise with a falling pitch, stereo
engine::ClipPtr makeIntroLoop(int sampleRate);    // calm menu music, A minor, 100 BPM, 8 bars
engine::ClipPtr makeGameLoop(int sampleRate);     // driving run music, D minor, 140 BPM, 8 bars

}  // namespace scene
