#pragma once
// The crystal pickup: a bright two-note sparkle, short enough to repeat along a trail.
#include "platform/audio/audio_clip.h"

namespace scene {

engine::ClipPtr makeCrystalChime(int sampleRate);  // "Crystal"

}  // namespace scene
