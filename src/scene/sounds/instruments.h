#pragma once
// The instruments of the game's music, each rendering one mono note (tail included) so a song can
// place, reuse and pan it.
#include <cstddef>
#include <cstdint>

#include "scene/sounds/synth.h"

namespace scene::instruments {

synth::Voice kick(int rate);
synth::Voice snare(int rate, std::uint32_t seed);
// A hi-hat; `decay` in seconds: about 0.04 closed, 0.25 open.
synth::Voice hat(int rate, float decay, std::uint32_t seed);
synth::Voice crash(int rate, std::uint32_t seed);

// Pitched voices: `note` is a MIDI note number, `seconds` how long it is held before release.
synth::Voice bass(float note, float seconds, int rate);
synth::Voice lead(float note, float seconds, int rate);
synth::Voice electricPiano(float note, float seconds, int rate);
synth::Voice pluck(float note, float seconds, int rate);
synth::Voice pad(float note, float seconds, int rate, std::uint32_t seed);

// The length of each voice above at the output rate (its `frames()`), known without rendering it:
// a song renders a note only around the time it sounds.
std::size_t kickFrames(int rate);
std::size_t snareFrames(int rate);
std::size_t hatFrames(int rate, float decay);
std::size_t crashFrames(int rate);
std::size_t bassFrames(float seconds, int rate);
std::size_t leadFrames(float seconds, int rate);
std::size_t electricPianoFrames(float seconds, int rate);
std::size_t pluckFrames(float seconds, int rate);
std::size_t padFrames(float seconds, int rate);

}  // namespace scene::instruments
