#include "scene/sounds/synth.h"

#include <algorithm>
#include <vector>

namespace scene::synth {

const std::array<float, (1 << Sine::kBits) + 1>& Sine::table() {
  static const auto table = [] {
    std::array<float, (1 << kBits) + 1> t{};
    for (std::size_t i = 0; i < t.size(); ++i)
      t[i] = static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * static_cast<double>(i) / (1 << kBits)));
    return t;
  }();
  return table;
}

namespace {

// Calls `run(dst, src, count, offset)` for each stretch of `length` items starting at `start`
// in a loop of `loopLength` items, so inner loops need no wrap test and vectorise.
template <typename Run>
void forEachRun(std::size_t loopLength, std::size_t start, std::size_t length, Run run) {
  if (loopLength == 0) return;
  std::size_t at = start % loopLength;
  std::size_t done = 0;
  while (done < length) {
    const std::size_t count = std::min(length - done, loopLength - at);
    run(at, done, count);
    done += count;
    at = 0;
  }
}

// Interpolates `count` output frames of a voice decimated by F, starting at output frame `from`,
// into `out`. Whole coarse intervals go through a fixed-length inner loop the compiler unrolls.
template <std::size_t F>
void expand(const float* s, std::size_t from, std::size_t count, float* out) {
  constexpr float kStep = 1.0f / static_cast<float>(F);
  std::size_t j = from / F, k = from % F, i = 0;
  for (; k != 0 && i < count; ++i) {  // the partial interval at the start
    out[i] = s[j] + (s[j + 1] - s[j]) * (static_cast<float>(k) * kStep);
    if (++k == F) k = 0, ++j;
  }
  for (; i + F <= count; i += F, ++j) {
    const float a = s[j], slope = (s[j + 1] - s[j]) * kStep;
    for (std::size_t q = 0; q < F; ++q) out[i + q] = a + slope * static_cast<float>(q);
  }
  for (k = 0; i < count; ++i, ++k) out[i] = s[j] + (s[j + 1] - s[j]) * (static_cast<float>(k) * kStep);
}

// Calls `mix(at, values, count)` for each stretch of the voice placed at `start`: `values` are
// `count` output frames (interpolated for decimated voices) that go to loop frames `at`, `at + 1`...
template <typename Mix>
void forEachStretch(const Voice& voice, std::size_t loopLength, std::size_t start, Mix mix) {
  thread_local std::vector<float> scratch;
  const float* s = voice.samples.data();
  forEachRun(loopLength, start, voice.frames(), [&](std::size_t at, std::size_t from, std::size_t count) {
    if (voice.decimation == 1) return mix(at, s + from, count);
    scratch.resize(std::max(scratch.size(), count));
    if (voice.decimation == 2) {
      expand<2>(s, from, count, scratch.data());
    } else {
      expand<4>(s, from, count, scratch.data());
    }
    mix(at, scratch.data(), count);
  });
}

}  // namespace

void LoopBuffer::add(const Voice& voice, std::size_t start, Pan pan, float gain) {
  const float gl = pan.left * gain, gr = pan.right * gain;
  forEachStretch(voice, frames(), start, [&](std::size_t at, const float* __restrict v, std::size_t count) {
    float* __restrict d = samples.data() + 2 * at;
    for (std::size_t i = 0; i < count; ++i) {
      d[2 * i] += v[i] * gl;
      d[2 * i + 1] += v[i] * gr;
    }
  });
}

void LoopBuffer::addShaped(const Voice& voice, std::size_t start, Pan pan, float gain, const std::vector<float>& curve) {
  const float gl = pan.left * gain, gr = pan.right * gain;
  float* __restrict d = samples.data();
  const std::size_t period = curve.size();
  forEachStretch(voice, frames(), start, [&](std::size_t at, const float* __restrict v, std::size_t count) {
    // The loop is a whole number of beats, so the curve's phase is the loop frame's.
    std::size_t phase = at % period;
    for (std::size_t i = 0; i < count; ++i) {
      const float x = v[i] * curve[phase];
      d[2 * (at + i)] += x * gl;
      d[2 * (at + i) + 1] += x * gr;
      if (++phase == period) phase = 0;
    }
  });
}

void renderWindow(const std::vector<Placement>& placed, std::size_t loopLength, std::size_t begin, std::size_t count,
                  const std::vector<float>& curve, float* out) {
  std::fill(out, out + 2 * count, 0.0f);
  thread_local std::vector<float> scratch;
  const std::size_t end = begin + count, period = curve.size();
  for (const Placement& p : placed) {
    const Voice& voice = *p.voice;
    const float gl = p.pan.left * p.gain, gr = p.pan.right * p.gain;
    forEachRun(loopLength, p.start, voice.frames(), [&](std::size_t at, std::size_t from, std::size_t length) {
      const std::size_t lo = std::max(at, begin), hi = std::min(at + length, end);
      if (lo >= hi) return;
      const std::size_t n = hi - lo, offset = from + (lo - at);
      const float* __restrict v = voice.samples.data() + offset;
      if (voice.decimation != 1) {
        scratch.resize(std::max(scratch.size(), n));
        if (voice.decimation == 2) {
          expand<2>(voice.samples.data(), offset, n, scratch.data());
        } else {
          expand<4>(voice.samples.data(), offset, n, scratch.data());
        }
        v = scratch.data();
      }
      float* __restrict d = out + 2 * (lo - begin);
      if (period == 0) {
        for (std::size_t i = 0; i < n; ++i) {
          d[2 * i] += v[i] * gl;
          d[2 * i + 1] += v[i] * gr;
        }
        return;
      }
      std::size_t phase = lo % period;
      for (std::size_t i = 0; i < n; ++i) {
        const float x = v[i] * curve[phase];
        d[2 * i] += x * gl;
        d[2 * i + 1] += x * gr;
        if (++phase == period) phase = 0;
      }
    });
  }
}

void addWrapped(std::vector<float>& loop, const Voice& voice, std::size_t start, float gain) {
  forEachStretch(voice, loop.size(), start, [&](std::size_t at, const float* __restrict v, std::size_t count) {
    float* __restrict d = loop.data() + at;
    for (std::size_t i = 0; i < count; ++i) d[i] += v[i] * gain;
  });
}

Voice expanded(const Voice& voice) {
  if (voice.decimation == 1) return voice;
  Voice out{std::vector<float>(voice.frames()), 1};
  if (voice.decimation == 2) {
    expand<2>(voice.samples.data(), 0, out.samples.size(), out.samples.data());
  } else {
    expand<4>(voice.samples.data(), 0, out.samples.size(), out.samples.data());
  }
  return out;
}

float peakOf(const std::vector<float>& samples) {
  float loudest = 0.0f;
  // Written without std::max so it vectorises (no NaN ordering to keep).
  for (float s : samples) {
    const float a = std::fabs(s);
    loudest = a > loudest ? a : loudest;
  }
  return loudest;
}

void normalise(std::vector<float>& samples, float peak) {
  const float loudest = peakOf(samples);
  if (loudest <= 0.0f) return;
  const float scale = peak / loudest;
  for (float& s : samples) s *= scale;
}

}  // namespace scene::synth
