// The cues of a run and the menus: the gate's whoosh, the survived hit and the focus tick.
#include <cmath>

#include "scene/sounds/game_clips.h"
#include "scene/sounds/synth.h"

namespace scene {
namespace {

using namespace synth;

// The whoosh and the thud sit with the other effects; the tick, heard on every focus move, under
// the button press it precedes.
constexpr float kWhooshPeak = 0.6f;
constexpr float kThudPeak = 0.55f;
constexpr float kTickPeak = 0.32f;
constexpr int kRetuneStride = 16;  // filters that sweep are retuned every few samples, not every one

// A swell that rises over `rise` seconds and dies away after it: the shape of air rushing past.
float swell(float t, float rise, float fall) {
  return t < rise ? std::sin(0.5f * kPi * t / rise) : std::exp(-(t - rise) / fall);
}

void fadeOutEnd(float* samples, std::size_t frames, std::size_t stride, int rate) {
  const std::size_t fade = framesFor(0.02f, rate);
  for (std::size_t i = 0; i < fade && i < frames; ++i)
    samples[stride * (frames - 1 - i)] *= static_cast<float>(i) / static_cast<float>(fade);
}

}  // namespace

engine::ClipPtr makeGateWhoosh(int rate) {
  constexpr float kSeconds = 0.9f, kRise = 0.28f;
  const std::size_t frames = framesFor(kSeconds, rate);
  const float dt = 1.0f / static_cast<float>(rate);
  std::vector<float> samples(2 * frames);
  // The rising tone: a fifth-and-octave glide, shared by both channels so it stays in the middle.
  std::vector<float> tone(frames);
  {
    std::uint32_t root = 0, fifth = 0, rootStep = 0, fifthStep = 0;
    for (std::size_t i = 0; i < frames; ++i) {
      const float t = static_cast<float>(i) * dt;
      if (i % kRetuneStride == 0) {
        const float glide = std::fmin(1.0f, t / 0.45f);
        const float hz = 330.0f * std::exp2(1.58f * glide * (2.0f - glide));  // eases into the top note
        rootStep = phaseStep(hz, rate);
        fifthStep = phaseStep(hz * 1.5f, rate);
      }
      root += rootStep;
      fifth += fifthStep;
      tone[i] = (Sine::at(root) + 0.35f * Sine::at(fifth)) * swell(t, 0.35f, 0.16f);
    }
  }
  // The rush of air: band-passed noise sweeping upwards, decorrelated per channel and panned from
  // left to right, as a gate flying past would.
  for (std::size_t channel = 0; channel < 2; ++channel) {
    float* dst = samples.data() + channel;
    Noise noise(channel == 0 ? 0x6A7Eu : 0x6A7Fu);
    Filter air;
    const std::size_t attack = framesFor(0.005f, rate);
    float side = 0.0f;
    for (std::size_t i = 0; i < frames; ++i) {
      const float t = static_cast<float>(i) * dt;
      if (i % kRetuneStride == 0) {
        air.set(350.0f * std::exp2(3.2f * std::fmin(1.0f, t / 0.5f)), 0.55f, rate);
        const Pan pan(-0.9f + 1.8f * t / kSeconds);
        side = channel == 0 ? pan.left : pan.right;
      }
      air.process(noise.next());
      const float rush = air.band * 1.4f * swell(t, kRise, 0.14f) * side;
      dst[2 * i] = softClip(rush + 0.4f * tone[i]) * onset(i, attack);
    }
    fadeOutEnd(dst, frames, 2, rate);
  }
  normalise(samples, kWhooshPeak);
  return engine::AudioClip::make("SpeedUp", 2, rate, std::move(samples));
}

engine::ClipPtr makeHitThud(int rate) {
  std::vector<float> out(framesFor(0.32f, rate));
  const float dt = 1.0f / static_cast<float>(rate);
  Noise noise(0x7D0Du);
  Filter felt;
  felt.set(900.0f, 0.1f, rate);
  std::uint32_t phase = 0;
  float pitch = 1.0f, body = 1.0f, knock = 1.0f;
  const float pitchMul = std::exp(-dt / 0.03f), bodyMul = std::exp(-dt / 0.07f), knockMul = std::exp(-dt / 0.008f);
  // A soft 4 ms onset: a bump, not a crack.
  const std::size_t attack = framesFor(0.004f, rate);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Pitched at 150 Hz and up and driven into its harmonics, so a phone's small speaker plays it.
    phase += phaseStep(150.0f + 110.0f * pitch, rate);
    const float v = Sine::at(phase) * body + 0.35f * felt.process(noise.next()) * knock;
    out[i] = softClip(2.2f * v) * onset(i, attack);
    pitch *= pitchMul;
    body *= bodyMul;
    knock *= knockMul;
  }
  fadeOutEnd(out.data(), out.size(), 1, rate);
  normalise(out, kThudPeak);
  return engine::AudioClip::make("HitSurvived", 1, rate, std::move(out));
}

engine::ClipPtr makeFocusTick(int rate) {
  std::vector<float> out(framesFor(0.035f, rate));
  const float dt = 1.0f / static_cast<float>(rate);
  std::uint32_t phase = 0, upper = 0;
  float amp = 1.0f;
  const float ampMul = std::exp(-dt / 0.005f);
  const std::size_t attack = framesFor(0.0008f, rate);
  for (std::size_t i = 0; i < out.size(); ++i) {
    phase += phaseStep(2300.0f, rate);
    upper += phaseStep(4700.0f, rate);
    out[i] = (Sine::at(phase) + 0.2f * Sine::at(upper) * amp) * amp * onset(i, attack);
    amp *= ampMul;
  }
  fadeOutEnd(out.data(), out.size(), 1, rate);
  normalise(out, kTickPeak);
  return engine::AudioClip::make("FocusMove", 1, rate, std::move(out));
}

}  // namespace scene
