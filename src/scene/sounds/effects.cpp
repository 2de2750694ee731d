// The three effects.
#include <cmath>

#include "scene/sounds/game_clips.h"
#include "scene/sounds/synth.h"

namespace scene {
namespace {

using namespace synth;

// Peak levels: effects sit above the music (which peaks at about half scale) without clipping.
constexpr float kClickPeak = 0.55f;
constexpr float kChimePeak = 0.45f;
constexpr float kExplosionPeak = 0.7f;

// One soft mallet note: a sine with a touch of second harmonic and a quickly fading bright partial.
void addChimeNote(std::vector<float>& out, std::size_t start, float hz, float gain, int rate) {
  const float dt = 1.0f / static_cast<float>(rate);
  std::uint32_t p1 = 0, p2 = 0, p4 = 0;
  const std::uint32_t s1 = phaseStep(hz, rate), s2 = phaseStep(hz * 2.0f, rate), s4 = phaseStep(hz * 4.07f, rate);
  float body = 1.0f, bright = 1.0f;
  const float bodyMul = std::exp(-dt / 0.22f), brightMul = std::exp(-dt / 0.025f);
  const std::size_t attack = framesFor(0.003f, rate);
  for (std::size_t i = 0; start + i < out.size(); ++i) {
    p1 += s1;
    p2 += s2;
    p4 += s4;
    const float v = Sine::at(p1) + 0.18f * Sine::at(p2) * body + 0.1f * bright * Sine::at(p4);
    out[start + i] += v * body * gain * onset(i, attack);
    body *= bodyMul;
    bright *= brightMul;
  }
}

}  // namespace

engine::ClipPtr makeButtonPress(int rate) {
  std::vector<float> out(framesFor(0.09f, rate));
  const float dt = 1.0f / static_cast<float>(rate);
  Noise noise(0xC11Cu);
  Filter tick;
  tick.set(6000.0f, 0.0f, rate);
  std::uint32_t phase = 0, upper = 0;
  float pitch = 1.0f, amp = 1.0f, snap = 1.0f;
  const float pitchMul = std::exp(-dt / 0.012f), ampMul = std::exp(-dt / 0.016f), snapMul = std::exp(-dt / 0.0015f);
  const std::size_t attack = framesFor(0.0006f, rate);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float hz = 1150.0f + 650.0f * pitch;
    phase += phaseStep(hz, rate);
    upper += phaseStep(hz * 2.4f, rate);
    tick.process(noise.next());
    const float v = Sine::at(phase) * amp + 0.25f * Sine::at(upper) * amp * amp + 0.3f * tick.high * snap;
    out[i] = v * onset(i, attack);
    pitch *= pitchMul;
    amp *= ampMul;
    snap *= snapMul;
  }
  normalise(out, kClickPeak);
  return engine::AudioClip::make("ButtonPress", 1, rate, std::move(out));
}

engine::ClipPtr makePauseChime(int rate) {
  std::vector<float> out(framesFor(0.75f, rate));
  // A rising fourth, E5 then A5: soft, and it reads the same on pausing and on resuming.
  addChimeNote(out, 0, midiToHz(76.0f), 0.8f, rate);
  addChimeNote(out, framesFor(0.11f, rate), midiToHz(81.0f), 1.0f, rate);
  const std::size_t fade = framesFor(0.02f, rate);
  for (std::size_t i = 0; i < fade; ++i) out[out.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
  normalise(out, kChimePeak);
  return engine::AudioClip::make("Pause", 1, rate, std::move(out));
}

engine::ClipPtr makeExplosion(int rate) {
  const std::size_t frames = framesFor(1.6f, rate);
  const float dt = 1.0f / static_cast<float>(rate);
  std::vector<float> samples(2 * frames);
  // The thump is shared by both channels; the noise differs per channel, which makes it wide.
  std::vector<float> thump(frames);
  {
    std::uint32_t phase = 0;
    float pitch = 1.0f, amp = 1.0f;
    const float pitchMul = std::exp(-dt / 0.15f), ampMul = std::exp(-dt / 0.28f);
    const std::size_t attack = framesFor(0.003f, rate);
    for (std::size_t i = 0; i < frames; ++i) {
      // It falls no lower than 70 Hz: lower, a phone's speaker would drop it altogether.
      phase += phaseStep(70.0f + 110.0f * pitch, rate);
      thump[i] = Sine::at(phase) * amp * onset(i, attack);
      pitch *= pitchMul;
      amp *= ampMul;
    }
  }
  for (std::size_t channel = 0; channel < 2; ++channel) {
    float* dst = samples.data() + channel;
    Noise noise(channel == 0 ? 0xB00Au : 0xB00Bu);
    Noise sparks(channel == 0 ? 0x5A5Au : 0xA5A5u);
    Filter rumble, crackle;
    crackle.set(2500.0f, 0.2f, rate);
    float sweep = 1.0f, amp = 1.0f, crackleAmp = 1.0f, spark = 0.0f;
    const float sweepMul = std::exp(-dt * 16.0f / 0.3f), ampMul = std::exp(-dt / 0.5f),
                crackleMul = std::exp(-dt / 0.35f), sparkMul = std::exp(-dt / 0.002f);
    const std::size_t attack = framesFor(0.004f, rate);
    for (std::size_t i = 0; i < frames; ++i) {
      if (i % 16 == 0) {
        // The falling pitch: a low-pass sweeping from a bright blast down to a low rumble.
        rumble.set(320.0f + 3800.0f * sweep, 0.3f, rate);
        sweep *= sweepMul;
      }
      if (sparks.next() > 0.9985f) spark = 1.0f;
      const float body = rumble.process(noise.next()) * amp;
      const float debris = crackle.process(noise.next() * spark) * crackleAmp * 1.2f;
      dst[2 * i] = softClip(1.6f * (body + 0.45f * thump[i] + debris)) * onset(i, attack);
      amp *= ampMul;
      crackleAmp *= crackleMul;
      spark *= sparkMul;
    }
    const std::size_t fade = framesFor(0.05f, rate);
    for (std::size_t i = 0; i < fade; ++i) dst[2 * (frames - 1 - i)] *= static_cast<float>(i) / static_cast<float>(fade);
  }
  normalise(samples, kExplosionPeak);
  return engine::AudioClip::make("Explosion", 2, rate, std::move(samples));
}

}  // namespace scene
