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

// Calls `mix(placement, values, count, at)` for every stretch of every placement that falls in
// loop frames [begin, end): `count` output frames (interpolated for decimated voices) that go to
// loop frames `at`, `at + 1`... Placements come in their order, so each frame sums as it would in a
// whole buffer.
template <typename Mix>
void forEachInWindow(const std::vector<Placement>& placed, std::size_t loopLength, std::size_t begin, std::size_t end,
                     Mix mix) {
  thread_local std::vector<float> scratch;
  for (const Placement& p : placed) {
    const Voice& voice = *p.voice;
    forEachRun(loopLength, p.start, voice.frames(), [&](std::size_t at, std::size_t from, std::size_t length) {
      const std::size_t lo = std::max(at, begin), hi = std::min(at + length, end);
      if (lo >= hi) return;
      const std::size_t n = hi - lo, offset = from + (lo - at);
      const float* v = voice.samples.data() + offset;
      if (voice.decimation != 1) {
        scratch.resize(std::max(scratch.size(), n));
        if (voice.decimation == 2) {
          expand<2>(voice.samples.data(), offset, n, scratch.data());
        } else {
          expand<4>(voice.samples.data(), offset, n, scratch.data());
        }
        v = scratch.data();
      }
      mix(p, v, n, lo);
    });
  }
}

}  // namespace

void renderWindow(const std::vector<Placement>& placed, std::size_t loopLength, std::size_t begin, std::size_t count,
                  const std::vector<float>& curve, float* out) {
  std::fill(out, out + 2 * count, 0.0f);
  const std::size_t period = curve.size();
  forEachInWindow(placed, loopLength, begin, begin + count,
                  [&](const Placement& p, const float* __restrict v, std::size_t n, std::size_t at) {
                    const float gl = p.pan.left * p.gain, gr = p.pan.right * p.gain;
                    float* __restrict d = out + 2 * (at - begin);
                    if (period == 0) {
                      for (std::size_t i = 0; i < n; ++i) {
                        d[2 * i] += v[i] * gl;
                        d[2 * i + 1] += v[i] * gr;
                      }
                      return;
                    }
                    std::size_t phase = at % period;
                    for (std::size_t i = 0; i < n; ++i) {
                      const float x = v[i] * curve[phase];
                      d[2 * i] += x * gl;
                      d[2 * i + 1] += x * gr;
                      if (++phase == period) phase = 0;
                    }
                  });
}

void renderMonoWindow(const std::vector<Placement>& placed, std::size_t loopLength, std::size_t begin,
                      std::size_t count, float* out) {
  std::fill(out, out + count, 0.0f);
  forEachInWindow(placed, loopLength, begin, begin + count,
                  [&](const Placement& p, const float* __restrict v, std::size_t n, std::size_t at) {
                    float* __restrict d = out + (at - begin);
                    for (std::size_t i = 0; i < n; ++i) d[i] += v[i] * p.gain;
                  });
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
