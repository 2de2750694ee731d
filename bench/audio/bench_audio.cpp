// Start-up cost of synthesising the game's clips, and the cost of one mixer block.
//   bench_audio                 run the benchmarks
//   bench_audio --wav DIR       also write each clip as DIR/<name>.wav (16-bit) to listen to
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "scene/sounds/game_clips.h"

namespace {

constexpr int kRate = 48000;

void BM_MakeGameClips(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(scene::makeGameClips(kRate));
}
BENCHMARK(BM_MakeGameClips)->Unit(benchmark::kMillisecond)->Iterations(5);

// One device buffer with music and an effect sounding, as in a run.
void BM_MixBlock512(benchmark::State& state) {
  engine::Mixer mixer({.useDevice = false});
  auto clips = scene::makeGameClips(kRate);
  auto music = mixer.createOutput({.clip = clips.music[1], .loop = true});
  auto sfx = mixer.createOutput({.clip = clips.effects[2], .loop = true});
  std::vector<float> block(2 * 512);
  for (auto _ : state) {
    mixer.mixMuted(block);
    benchmark::DoNotOptimize(block.data());
  }
}
BENCHMARK(BM_MixBlock512)->Unit(benchmark::kMicrosecond);

void put16(std::ofstream& out, std::uint16_t v) { out.put(static_cast<char>(v & 0xff)).put(static_cast<char>(v >> 8)); }
void put32(std::ofstream& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xffff));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}

void writeWav(const std::string& path, const engine::AudioClip& clip) {
  std::ofstream out(path, std::ios::binary);
  const auto channels = static_cast<std::uint16_t>(clip.channels());
  const auto bytes = static_cast<std::uint32_t>(clip.samples().size() * 2);
  out.write("RIFF", 4);
  put32(out, 36 + bytes);
  out.write("WAVEfmt ", 8);
  put32(out, 16);
  put16(out, 1);
  put16(out, channels);
  put32(out, static_cast<std::uint32_t>(clip.sampleRate()));
  put32(out, static_cast<std::uint32_t>(clip.sampleRate()) * channels * 2);
  put16(out, static_cast<std::uint16_t>(channels * 2));
  put16(out, 16);
  out.write("data", 4);
  put32(out, bytes);
  for (float s : clip.samples()) {
    const float c = s > 1.0f ? 1.0f : (s < -1.0f ? -1.0f : s);
    put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(c * 32767.0f)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> rest{argv[0]};
  std::string wavDir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--wav") == 0 && i + 1 < argc) {
      wavDir = argv[++i];
    } else {
      rest.push_back(argv[i]);
    }
  }
  // One cold start-up, as the game sees it (first call pays for tables and page faults). CPU
  // time counts both threads; wall time is what start-up waits.
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpuStart = std::clock();
  auto clips = scene::makeGameClips(kRate);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  std::printf("cold start-up synthesis of all clips: %.1f ms wall, %.1f ms CPU\n", ms, cpuMs);
  // Before anything else runs: the process's peak so far is the synthesis's (both songs at once).
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory after it: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  // Each clip on its own, warm: the best of a few runs, which other load on the machine disturbs least.
  const auto timed = [](const char* what, auto make, int rate) {
    double best = 1e9;
    for (int run = 0; run < 7; ++run) {
      const auto t0 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(make(rate));
      best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::printf("  %-12s %6.1f ms (best of 7, one thread)\n", what, best);
  };
  timed("ButtonPress", scene::makeButtonPress, kRate);
  timed("Pause", scene::makePauseChime, kRate);
  timed("Explosion", scene::makeExplosion, kRate);
  timed("SpeedUp", scene::makeGateWhoosh, kRate);
  timed("HitSurvived", scene::makeHitThud, kRate);
  timed("FocusMove", scene::makeFocusTick, kRate);
  timed("IntroLoop", scene::makeIntroLoop, scene::musicRateFor(kRate));
  timed("GameLoop", scene::makeGameLoop, scene::musicRateFor(kRate));
  for (const auto* list : {&clips.effects, &clips.music})
    for (const auto& clip : *list) {
      std::printf("  %-12s %d ch %6.2f s\n", clip->name().c_str(), clip->channels(), clip->lengthSeconds());
      if (!wavDir.empty()) writeWav(wavDir + "/" + clip->name() + ".wav", *clip);
    }

  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
