#pragma once
// The game's sounds. There are no recordings: every clip is synthesised at start-up, the same
// every time, off the main thread where a sound device plays them (see requestGameClips). Effects are made at the mixer's rate; the music at two thirds of it (32 kHz for a
// 48 kHz mixer, which still carries everything up to 16 kHz), which keeps start-up well within
// its budget; the mixer plays it at its own speed.
#include <vector>

#include "platform/audio/audio_clip.h"

namespace engine {
class Mixer;
}

namespace scene {

struct GameClips {
  // "ButtonPress", "Pause", "Explosion", "SpeedUp", "HitSurvived", "FocusMove"
  std::vector<engine::ClipPtr> effects;
  std::vector<engine::ClipPtr> music;    // "IntroLoop", "GameLoop": seamless loops
};

// Every clip made now, at that rate.
GameClips makeGameClips(int sampleRate);
// The same clips, named at once and made by the mixer (on its worker where a device plays, the
// menu music first); each sounds once its samples are there.
GameClips requestGameClips(engine::Mixer& mixer);
[[nodiscard]] inline int musicRateFor(int sampleRate) { return sampleRate * 2 / 3; }

// Each clip on its own, at the rate given.
engine::ClipPtr makeButtonPress(int sampleRate);  // a short click
engine::ClipPtr makePauseChime(int sampleRate);   // a soft two-note chime
engine::ClipPtr makeExplosion(int sampleRate);    // noise with a falling pitch, stereo
engine::ClipPtr makeGateWhoosh(int sampleRate);   // "SpeedUp": rushing air and a rising tone, stereo
engine::ClipPtr makeHitThud(int sampleRate);      // "HitSurvived": a soft bump
engine::ClipPtr makeFocusTick(int sampleRate);    // "FocusMove": a tiny tick
engine::ClipPtr makeIntroLoop(int sampleRate);    // calm menu music, A minor, 100 BPM, 8 bars
engine::ClipPtr makeGameLoop(int sampleRate);     // driving run music, D minor, 140 BPM, 8 bars

}  // namespace scene
