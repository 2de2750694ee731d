// What crystals pay: seeded whole-game runs headless, played by the autoplay bot twice over, once
// only staying alive and once also steering onto crystals it can take safely. For every run it
// notes the crystals collected by 500 m and by 2 km, and how many runs of 500 m the cheapest ball
// (50 crystals) takes. Figures are printed; nothing fails.
//
//   bench_crystals [seeds] [minutes per seed]   (defaults 6 and 4)
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "autoplay/autoplay.h"
#include "autoplay/crystal_seeker.h"
#include "game/game_manager.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "shop/crystal.h"
#include "tunnel/level_block.h"
#include "tunnel/level_manager.h"

namespace {

namespace K = Varnel::Kestrune;

constexpr int kCheapestBall = 50;

struct Run {
  float distance = 0.0f;
  int crystals = 0;
  int at500 = -1;  // crystals by 500 m; -1 when the run ended before
  int at2000 = -1;
  int laid500 = 0;  // crystals laid in the first 500 m and 2 km of the run
  int laid2000 = 0;
};

// One seeded game: the bot plays runs for `minutes` of game time.
std::vector<Run> play(std::uint32_t seed, double minutes, bool seekCrystals) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("kestrune-crystals-" + std::to_string(::getpid()) + "-" + std::to_string(seed));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::vector<Run> runs;
  {
    app::Options o;
    o.headless = true;
    o.autoplay = true;
    o.seed = seed;
    o.seedGiven = true;
    o.dataDir = dir;
    o.configFile = dir / "none.toml";
    app::Application game(o);
    if (seekCrystals)
      if (auto* bot = game.scene().findComponent<K::Autoplay>()) bot->goal = std::make_shared<K::CrystalSeeker>();
    const long frames = std::lround(minutes * 60.0 / app::Application::kHeadlessFrameTime);
    float last = 0.0f;
    const K::LevelBlock* newest = nullptr;
    for (long f = 0; f < frames; ++f) {
      game.frame();
      const K::LevelManager* level = K::GameManager::LevelManager();
      if (!level || K::GameManager::CurrentState() != K::GameState::Playing) continue;
      const float d = level->zOffset;
      if (runs.empty() || d < last - 1.0f) runs.emplace_back();  // the tunnel started over: a new run
      last = d;
      Run& run = runs.back();
      // Crystals in the blocks made since the last frame, by where along the run they lie.
      const auto& blocks = level->activeBlocks;
      if (!blocks.empty() && blocks.back() != newest) {
        auto it = std::find(blocks.begin(), blocks.end(), newest);
        it = it == blocks.end() ? blocks.begin() : it + 1;
        for (; it != blocks.end(); ++it)
          for (const auto& child : (*it)->node().children())
            if (child->getComponent<K::Crystal>()) {
              const float at = d + child->position().z;
              run.laid500 += at < 500.0f ? 1 : 0;
              run.laid2000 += at < 2000.0f ? 1 : 0;
            }
        newest = blocks.back();
      }
      run.distance = d;
      run.crystals = K::RunCrystals::Count();
      if (run.at500 < 0 && d >= 500.0f) run.at500 = run.crystals;
      if (run.at2000 < 0 && d >= 2000.0f) run.at2000 = run.crystals;
    }
    // The last run was cut short by the time limit, not by a crash: keep it only if it got far.
    if (!runs.empty() && runs.back().at500 < 0) runs.pop_back();
  }
  std::filesystem::remove_all(dir);
  return runs;
}

void report(const char* title, const std::vector<Run>& runs) {
  int reached500 = 0, reached2000 = 0, sum500 = 0, sum2000 = 0, min500 = 1 << 30, min2000 = 1 << 30;
  int laid500 = 0, laid2000 = 0;
  double distance = 0.0;
  for (const Run& r : runs) {
    distance += r.distance;
    if (r.at500 >= 0) {
      ++reached500;
      sum500 += r.at500;
      laid500 += r.laid500;
      min500 = std::min(min500, r.at500);
    }
    if (r.at2000 >= 0) {
      ++reached2000;
      sum2000 += r.at2000;
      laid2000 += r.laid2000;
      min2000 = std::min(min2000, r.at2000);
    }
  }
  std::printf("%s\n", title);
  std::printf("  runs: %zu, mean distance %.0f m\n", runs.size(), runs.empty() ? 0.0 : distance / static_cast<double>(runs.size()));
  if (reached500 > 0) {
    const double mean = static_cast<double>(sum500) / reached500;
    std::printf("  by 500 m: %.1f crystals on average, fewest %d, of %.1f laid (%d runs got there)\n", mean, min500,
                static_cast<double>(laid500) / reached500, reached500);
    std::printf("  the cheapest ball (%d) after %.1f runs of 500 m\n", kCheapestBall, mean > 0.0 ? kCheapestBall / mean : 0.0);
  }
  if (reached2000 > 0)
    std::printf("  by 2 km:  %.1f crystals on average, fewest %d, of %.1f laid (%d runs got there)\n",
                static_cast<double>(sum2000) / reached2000, min2000, static_cast<double>(laid2000) / reached2000,
                reached2000);
}

}  // namespace

int main(int argc, char** argv) {
  const int seeds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;
  const double minutes = argc > 2 ? std::max(0.5, std::atof(argv[2])) : 4.0;
  std::printf("Crystals per run, %d seeds, %.1f minutes of autoplay each\n", seeds, minutes);
  for (const bool seek : {true, false}) {
    std::vector<Run> all;
    for (int s = 1; s <= seeds; ++s) {
      const auto runs = play(static_cast<std::uint32_t>(s), minutes, seek);
      all.insert(all.end(), runs.begin(), runs.end());
    }
    report(seek ? "bot seeking crystals:" : "bot only staying alive:", all);
  }
  return 0;
}
