#include "scene/sounds/crystal_chime.h"

#include <cmath>
#include <vector>

#include "scene/sounds/synth.h"

namespace scene {
namespace {

using namespace synth;

constexpr float kSeconds = 0.32f;
// Below the explosion and the music's peaks: a pickup every few metres must not tire the ear.
constexpr float kPeak = 0.4f;

// A glassy bell note: the fundamental, a fifth-and-octave partial and a quickly dying inharmonic
// shimmer, with a 2 ms onset so it starts without a click.
void addBell(std::vector<float>& out, std::size_t start, float hz, float gain, int rate) {
  const float dt = 1.0f / static_cast<float>(rate);
  const std::uint32_t s1 = phaseStep(hz, rate), s3 = phaseStep(hz * 3.0f, rate), s5 = phaseStep(hz * 5.43f, rate);
  std::uint32_t p1 = 0, p3 = 0, p5 = 0;
  float body = 1.0f, shimmer = 1.0f;
  const float bodyMul = std::exp(-dt / 0.09f), shimmerMul = std::exp(-dt / 0.02f);
  const std::size_t attack = framesFor(0.002f, rate);
  for (std::size_t i = 0; start + i < out.size(); ++i) {
    p1 += s1;
    p3 += s3;
    p5 += s5;
    const float v = Sine::at(p1) * body + 0.22f * Sine::at(p3) * body * body + 0.12f * Sine::at(p5) * shimmer;
    out[start + i] += v * gain * onset(i, attack);
    body *= bodyMul;
    shimmer *= shimmerMul;
  }
}

}  // namespace

engine::ClipPtr makeCrystalChime(int rate) {
  std::vector<float> out(static_cast<std::size_t>(kSeconds * static_cast<float>(rate)));
  // A rising major third an octave above the pause chime, B5 then D#6: bright, and distinct from it.
  addBell(out, 0, midiToHz(83.0f), 0.7f, rate);
  addBell(out, static_cast<std::size_t>(0.055f * static_cast<float>(rate)), midiToHz(87.0f), 1.0f, rate);
  const std::size_t fade = static_cast<std::size_t>(0.015f * static_cast<float>(rate));
  for (std::size_t i = 0; i < fade && i < out.size(); ++i)
    out[out.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
  normalise(out, kPeak);
  return engine::AudioClip::make("Crystal", 1, rate, std::move(out));
}

}  // namespace scene
