#include "scene/sounds/instruments.h"

#include <algorithm>
#include <cmath>

#include "scene/sounds/synth.h"

namespace scene::instruments {
namespace {

using namespace synth;

// Filters whose cutoff follows an envelope are retuned every few samples: tan() per sample would
// cost more than the rest of the voice.
constexpr int kFilterStride = 16;
// A note's tail is cut after this many release time constants (about -35 dB), then faded.
constexpr float kTailReleases = 4.0f;

// What a phone's speaker cannot play only costs headroom: the low voices are high-passed as they
// are rendered, not the whole mix.
constexpr float kSubBassCut = 95.0f;    // Hz
constexpr float kButterworth = 0.293f;  // the filter's resonance for a flat pass band

void removeSubBass(std::vector<float>& v, int rate) {
  Filter filter;
  filter.set(kSubBassCut, kButterworth, rate);
  for (float& s : v) {
    filter.process(s);
    s = filter.high;
  }
}

// Fades the last milliseconds to zero so a clipped tail never ends on a step.
void fadeEnd(std::vector<float>& v, int rate) {
  const std::size_t n = std::min(v.size(), framesFor(0.004f, rate));
  for (std::size_t i = 0; i < n; ++i) v[v.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(n);
}

// How long each voice rings: the renderers and the lengths a song plans with share these.
constexpr float kKickSeconds = 0.42f, kSnareSeconds = 0.32f, kCrashSeconds = 2.2f;
constexpr float kHatDecays = 5.0f;  // a hat's length in its decay times
constexpr float kBassRelease = 0.06f, kLeadRelease = 0.09f, kPianoRelease = 0.16f, kPluckRelease = 0.08f,
                kPadRelease = 0.5f;
constexpr int kPadDecimation = 4;

// Samples of a note held `seconds`, its tail included, at `rate`.
std::size_t noteSamples(float seconds, float release, int rate) { return framesFor(seconds + release * kTailReleases, rate); }

// Bass, lead and piano carry little above 6 kHz: they are rendered at half the rate and
// interpolated up, which halves their cost at start-up.
constexpr int kHalfRate = 2;

template <typename Render>
Voice atHalfRate(Render render, float note, float seconds, int rate) {
  return {render(note, seconds, rate / kHalfRate), kHalfRate};
}

std::vector<float> bassVoice(float note, float seconds, int rate);
std::vector<float> leadVoice(float note, float seconds, int rate);
std::vector<float> electricPianoVoice(float note, float seconds, int rate);

}  // namespace

Voice bass(float note, float seconds, int rate) { return atHalfRate(bassVoice, note, seconds, rate); }
Voice lead(float note, float seconds, int rate) { return atHalfRate(leadVoice, note, seconds, rate); }
Voice electricPiano(float note, float seconds, int rate) {
  return atHalfRate(electricPianoVoice, note, seconds, rate);
}

std::size_t kickFrames(int rate) { return framesFor(kKickSeconds, rate); }
std::size_t snareFrames(int rate) { return framesFor(kSnareSeconds, rate); }
std::size_t hatFrames(int rate, float decay) { return framesFor(decay * kHatDecays, rate); }
std::size_t crashFrames(int rate) { return framesFor(kCrashSeconds, rate); }
std::size_t bassFrames(float seconds, int rate) {
  return Voice::framesOf(noteSamples(seconds, kBassRelease, rate / kHalfRate), kHalfRate);
}
std::size_t leadFrames(float seconds, int rate) {
  return Voice::framesOf(noteSamples(seconds, kLeadRelease, rate / kHalfRate), kHalfRate);
}
std::size_t electricPianoFrames(float seconds, int rate) {
  return Voice::framesOf(noteSamples(seconds, kPianoRelease, rate / kHalfRate), kHalfRate);
}
std::size_t pluckFrames(float seconds, int rate) { return noteSamples(seconds, kPluckRelease, rate); }
std::size_t padFrames(float seconds, int rate) {
  return Voice::framesOf(noteSamples(seconds, kPadRelease, rate / kPadDecimation), kPadDecimation);
}

Voice kick(int rate) {
  std::vector<float> out(kickFrames(rate));
  const float dt = 1.0f / static_cast<float>(rate);
  Noise noise(0x1234u);
  Filter click;
  click.set(3000.0f, 0.0f, rate);
  std::uint32_t phase = 0;
  float pitchEnv = 1.0f, ampEnv = 1.0f, clickEnv = 1.0f;
  const float pitchMul = std::exp(-dt / 0.035f), ampMul = std::exp(-dt / 0.16f), clickMul = std::exp(-dt / 0.004f);
  const std::size_t attack = framesFor(0.0015f, rate);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // The body settles at 62 Hz, not lower: its click and its upper harmonics carry it on a phone.
    const float hz = 62.0f + 130.0f * pitchEnv;
    phase += phaseStep(hz, rate);
    const float body = Sine::at(phase) * ampEnv;
    const float snap = click.process(noise.next()) * clickEnv * 0.5f;
    out[i] = softClip(1.6f * (body + snap)) * onset(i, attack);
    pitchEnv *= pitchMul;
    ampEnv *= ampMul;
    clickEnv *= clickMul;
  }
  removeSubBass(out, rate);
  fadeEnd(out, rate);
  return {std::move(out)};
}

Voice snare(int rate, std::uint32_t seed) {
  std::vector<float> out(snareFrames(rate));
  const float dt = 1.0f / static_cast<float>(rate);
  Noise noise(seed);
  Filter tone;
  tone.set(4200.0f, 0.3f, rate);
  Filter low;
  low.set(9000.0f, 0.0f, rate);
  std::uint32_t phase = 0;
  float bodyEnv = 1.0f, noiseEnv = 1.0f, pitchEnv = 1.0f;
  const float bodyMul = std::exp(-dt / 0.05f), noiseMul = std::exp(-dt / 0.085f), pitchMul = std::exp(-dt / 0.03f);
  const std::size_t attack = framesFor(0.001f, rate);
  for (std::size_t i = 0; i < out.size(); ++i) {
    phase += phaseStep(175.0f + 40.0f * pitchEnv, rate);
    const float body = Sine::at(phase) * bodyEnv * 0.7f;
    tone.process(noise.next());
    const float rattle = low.process(tone.high + tone.band) * noiseEnv * 0.8f;
    out[i] = softClip(body + rattle) * onset(i, attack);
    bodyEnv *= bodyMul;
    noiseEnv *= noiseMul;
    pitchEnv *= pitchMul;
  }
  fadeEnd(out, rate);
  return {std::move(out)};
}

Voice hat(int rate, float decay, std::uint32_t seed) {
  std::vector<float> out(hatFrames(rate, decay));
  const float dt = 1.0f / static_cast<float>(rate);
  Noise noise(seed);
  Filter bright;
  bright.set(7500.0f, 0.35f, rate);
  float env = 1.0f;
  const float mul = std::exp(-dt / decay);
  const std::size_t attack = framesFor(0.0005f, rate);
  for (std::size_t i = 0; i < out.size(); ++i) {
    bright.process(noise.next());
    out[i] = (bright.high * 0.8f + bright.band * 0.4f) * env * onset(i, attack);
    env *= mul;
  }
  fadeEnd(out, rate);
  return {std::move(out)};
}

Voice crash(int rate, std::uint32_t seed) {
  std::vector<float> out(crashFrames(rate));
  const float dt = 1.0f / static_cast<float>(rate);
  Noise noise(seed);
  Filter air;
  air.set(5200.0f, 0.2f, rate);
  float env = 1.0f;
  const float mul = std::exp(-dt / 0.55f);
  const std::size_t attack = framesFor(0.003f, rate);
  for (std::size_t i = 0; i < out.size(); ++i) {
    air.process(noise.next());
    out[i] = (air.high + 0.3f * air.band) * env * onset(i, attack);
    env *= mul;
  }
  fadeEnd(out, rate);
  return {std::move(out)};
}

namespace {
std::vector<float> bassVoice(float note, float seconds, int rate) {
  const float release = kBassRelease;
  std::vector<float> out(noteSamples(seconds, release, rate));
  const std::size_t held = framesFor(seconds, rate);
  const float hz = midiToHz(note);
  const float dt = 1.0f / static_cast<float>(rate);
  Saw saw(hz, rate);
  std::uint32_t subPhase = 0;
  const std::uint32_t subStep = phaseStep(hz, rate);
  Filter filter;
  Envelope amp(0.003f, 0.25f, 0.75f, release, rate);
  float cutoffEnv = 1.0f;
  const float cutoffMul = std::exp(-dt * kFilterStride / 0.09f);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i % kFilterStride == 0) {
      filter.set(450.0f + 1800.0f * cutoffEnv, 0.35f, rate);
      cutoffEnv *= cutoffMul;
    }
    if (i == held) amp.release();
    subPhase += subStep;
    const float voice = filter.process(saw.next()) * 0.8f + Sine::at(subPhase) * 0.2f;
    out[i] = softClip(voice * 1.2f) * amp.next();
  }
  removeSubBass(out, rate);
  fadeEnd(out, rate);
  return out;
}
}  // namespace

namespace {
std::vector<float> leadVoice(float note, float seconds, int rate) {
  const float release = kLeadRelease;
  std::vector<float> out(noteSamples(seconds, release, rate));
  const std::size_t held = framesFor(seconds, rate);
  const float hz = midiToHz(note);
  const float dt = 1.0f / static_cast<float>(rate);
  Saw a(hz, rate, 0.0f), b(hz, rate, 0.37f);
  Filter filter;
  Envelope amp(0.008f, 0.2f, 0.7f, release, rate);
  float cutoffEnv = 1.0f;
  const float cutoffMul = std::exp(-dt * kFilterStride / 0.18f);
  std::uint32_t vibrato = 0;
  const std::uint32_t vibratoStep = phaseStep(5.5f, rate);
  const std::size_t vibratoStart = framesFor(0.18f, rate);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i % kFilterStride == 0) {
      filter.set(1700.0f + 2600.0f * cutoffEnv, 0.25f, rate);
      cutoffEnv *= cutoffMul;
      // Vibrato fades in on held notes, as a player would add it.
      vibrato += vibratoStep * kFilterStride;
      const float depth = i < vibratoStart ? 0.0f
                          : std::min(1.0f, static_cast<float>(i - vibratoStart) * dt / 0.25f) * 0.004f;
      const float wobble = 1.0f + depth * Sine::at(vibrato);
      a.setFrequency(hz * 1.003f * wobble, rate);
      b.setFrequency(hz * 0.997f * wobble, rate);
    }
    if (i == held) amp.release();
    out[i] = filter.process(a.next() + b.next()) * 0.5f * amp.next();
  }
  fadeEnd(out, rate);
  return out;
}
}  // namespace

namespace {
std::vector<float> electricPianoVoice(float note, float seconds, int rate) {
  const float release = kPianoRelease;
  std::vector<float> out(noteSamples(seconds, release, rate));
  const std::size_t held = framesFor(seconds, rate);
  const float hz = midiToHz(note);
  const float dt = 1.0f / static_cast<float>(rate);
  // Two-operator FM: the modulation index falls quickly, from a bright strike to a mellow tone.
  std::uint32_t carrier = 0, modulator = 0, tine = 0;
  const std::uint32_t carrierStep = phaseStep(hz, rate), modulatorStep = phaseStep(hz, rate),
                      tineStep = phaseStep(hz * 7.0f, rate);
  Envelope amp(0.002f, 1.4f, 0.0f, release, rate);
  float index = 1.0f, tineEnv = 1.0f;
  const float indexMul = std::exp(-dt / 0.3f), tineMul = std::exp(-dt / 0.03f);
  constexpr float kRadiansToPhase = static_cast<float>(kPhaseCycle / (2.0 * 3.14159265358979323846));
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i == held) amp.release();
    modulator += modulatorStep;
    carrier += carrierStep;
    tine += tineStep;
    const float mod = (0.35f + 1.8f * index) * Sine::at(modulator);
    const auto offset = static_cast<std::uint32_t>(static_cast<std::int32_t>(mod * kRadiansToPhase));
    const float voice = Sine::at(carrier + offset) + 0.12f * tineEnv * Sine::at(tine);
    out[i] = voice * amp.next() * 0.6f;
    index *= indexMul;
    tineEnv *= tineMul;
  }
  fadeEnd(out, rate);
  return out;
}
}  // namespace

Voice pluck(float note, float seconds, int rate) {
  const float release = kPluckRelease;
  std::vector<float> out(noteSamples(seconds, release, rate));
  const std::size_t held = framesFor(seconds, rate);
  const float hz = midiToHz(note);
  const float dt = 1.0f / static_cast<float>(rate);
  Saw saw(hz, rate);
  std::uint32_t squarePhase = 0;
  const std::uint32_t squareStep = phaseStep(hz * 0.5f, rate);
  Filter filter;
  Envelope amp(0.002f, 0.22f, 0.0f, release, rate);
  float cutoffEnv = 1.0f;
  const float cutoffMul = std::exp(-dt * kFilterStride / 0.05f);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i % kFilterStride == 0) {
      filter.set(500.0f + 5000.0f * cutoffEnv, 0.4f, rate);
      cutoffEnv *= cutoffMul;
    }
    if (i == held) amp.release();
    squarePhase += squareStep;
    const float sub = Sine::at(squarePhase) * 0.25f;
    out[i] = (filter.process(saw.next()) + sub) * amp.next() * 0.6f;
  }
  fadeEnd(out, rate);
  return {std::move(out)};
}

Voice pad(float note, float seconds, int rate, std::uint32_t seed) {
  // The pad is dark (low-passed at 1.3 kHz), so it is rendered at a quarter of the rate and
  // interpolated up: a quarter of the work for a long, many-voiced note.
  constexpr int kDecimation = kPadDecimation;
  const int low = rate / kDecimation;
  const float release = kPadRelease;
  const std::size_t lowFrames = noteSamples(seconds, release, low);
  const std::size_t held = framesFor(seconds, low);
  const float hz = midiToHz(note);
  Noise phases(seed);
  // Three slightly detuned saws beat slowly against each other: the usual warm, moving pad.
  Saw a(hz * 0.994f, low, 0.5f + 0.5f * phases.next()), b(hz, low, 0.5f + 0.5f * phases.next()),
      c(hz * 1.006f, low, 0.5f + 0.5f * phases.next());
  Filter filter;
  filter.set(1300.0f, 0.15f, low);
  Envelope amp(0.35f, 1.0f, 0.8f, release, low);
  std::vector<float> coarse(lowFrames);
  for (std::size_t i = 0; i < lowFrames; ++i) {
    if (i == held) amp.release();
    coarse[i] = filter.process(a.next() + b.next() + c.next()) * 0.33f * amp.next();
  }
  fadeEnd(coarse, low);
  return {std::move(coarse), kDecimation};
}

}  // namespace scene::instruments
