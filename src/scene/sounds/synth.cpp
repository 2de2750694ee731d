#include "scene/sounds/synth.h"

#include <algorithm>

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

void LoopBuffer::add(const std::vector<float>& mono, std::size_t start, Pan pan, float gain) {
  const std::size_t n = frames();
  if (n == 0) return;
  std::size_t at = start % n;
  std::size_t done = 0;
  const float gl = pan.left * gain, gr = pan.right * gain;
  // In runs up to the loop end, so the inner loops vectorise.
  while (done < mono.size()) {
    const std::size_t run = std::min(mono.size() - done, n - at);
    float* l = left.data() + at;
    float* r = right.data() + at;
    const float* s = mono.data() + done;
    for (std::size_t i = 0; i < run; ++i) {
      l[i] += s[i] * gl;
      r[i] += s[i] * gr;
    }
    done += run;
    at = 0;
  }
}

void LoopBuffer::addStereo(const LoopBuffer& other, float gain) {
  const std::size_t n = std::min(frames(), other.frames());
  for (std::size_t i = 0; i < n; ++i) {
    left[i] += other.left[i] * gain;
    right[i] += other.right[i] * gain;
  }
}

std::vector<float> LoopBuffer::interleaved() const {
  std::vector<float> out(2 * frames());
  for (std::size_t i = 0; i < frames(); ++i) {
    out[2 * i] = left[i];
    out[2 * i + 1] = right[i];
  }
  return out;
}

void normalise(std::vector<float>& samples, float peak) {
  float loudest = 0.0f;
  for (float s : samples) loudest = std::max(loudest, std::fabs(s));
  if (loudest <= 0.0f) return;
  const float scale = peak / loudest;
  for (float& s : samples) s *= scale;
}

}  // namespace scene::synth
