// The tunnel under load: ten minutes of autoplay headless, frame by frame.
//
//   1. The tunnel scene alone (level, player, camera, bot; runs started and continued directly):
//      whole-frame cost, block generation cost, allocations per frame.
//   2. The whole game (every subsystem, runs through the menus): whole-frame cost.
//   3. One physics step with a full tunnel: collider sync plus the player's probe.
//
// Figures are printed; nothing fails. Usage: bench_tunnel [minutes] [parts] (defaults 10, "123").
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/application.h"
#include "autoplay/autoplay.h"
#include "autoplay/direct_runs.h"
#include "game/game_manager.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics_scene/physics_scene.h"
#include "platform/render/fog_settings.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/shader_globals.h"
#include "scene/tunnel_content.h"
#include "support/allocation_counter.h"
#include "support/designed_level.h"
#include "tunnel/level_block.h"
#include "tunnel/level_manager.h"
#include "tunnel/level_section.h"
#include "tunnel/player_control.h"

namespace {

namespace K = Varnel::Kestrune;
using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.0f / 60.0f;

// The thread's own processor time: unlike the wall clock it leaves out time other processes take
// from a busy machine, so the two side by side show how much of a figure is the machine's load.
double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Stats {
  double median = 0, p99 = 0, max = 0;
  std::size_t count = 0;
};
Stats stats(std::vector<double> v) {
  Stats s;
  s.count = v.size();
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.median = v[v.size() / 2];
  s.p99 = v[std::min(v.size() - 1, static_cast<std::size_t>(static_cast<double>(v.size()) * 0.99))];
  s.max = v.back();
  return s;
}
void print(const char* what, const Stats& s) {
  std::printf("  %-44s median %8.2f us   p99 %8.2f us   max %8.2f us   (%zu)\n", what, s.median * 1e6, s.p99 * 1e6,
              s.max * 1e6, s.count);
}

// One frame of a timed pass: its cost, the allocations in it and whether it made blocks.
struct FrameSample {
  double seconds, cpu;
  long allocations;
  bool madeBlocks;
  bool copiedAhead;  // a quiet frame that copied a block ahead of need
};

// What the no-hitch goal reads: the worst frame against the median, and the allocations in
// frames that make no block (the goal is none) and in those that do.
void printHitches(const std::vector<FrameSample>& frames) {
  std::vector<double> wall, cpu, steadyAllocs, blockAllocs, aheadAllocs;
  for (const FrameSample& f : frames) {
    wall.push_back(f.seconds);
    cpu.push_back(f.cpu);
    (f.madeBlocks ? blockAllocs : f.copiedAhead ? aheadAllocs : steadyAllocs)
        .push_back(static_cast<double>(f.allocations));
  }
  const Stats w = stats(wall), c = stats(cpu);
  std::printf("  hitches (wall clock): median %.2f us, p99 %.2f us, max %.2f us, max/median %.1f\n", w.median * 1e6,
              w.p99 * 1e6, w.max * 1e6, w.median > 0 ? w.max / w.median : 0.0);
  std::printf("  hitches (processor time): median %.2f us, p99 %.2f us, max %.2f us, max/median %.1f\n",
              c.median * 1e6, c.p99 * 1e6, c.max * 1e6, c.median > 0 ? c.max / c.median : 0.0);
  std::size_t over = 0;
  for (double x : wall) over += x > 3.0 * w.median ? 1 : 0;
  std::printf("  frames over 3 x the median: %zu of %zu (wall clock)\n", over, wall.size());
  double steadyTotal = 0, blockTotal = 0;
  for (double x : steadyAllocs) steadyTotal += x;
  for (double x : blockAllocs) blockTotal += x;
  const Stats sa = stats(steadyAllocs), ba = stats(blockAllocs);
  double aheadTotal = 0;
  for (double x : aheadAllocs) aheadTotal += x;
  std::printf("  allocations per frame that copies a block ahead (and makes none): mean %.1f, max %.0f (%zu frames)\n",
              aheadAllocs.empty() ? 0.0 : aheadTotal / static_cast<double>(aheadAllocs.size()), stats(aheadAllocs).max,
              aheadAllocs.size());
  std::printf("  allocations per frame without a new block or a copy ahead: mean %.3f, max %.0f (%zu frames)\n",
              steadyAllocs.empty() ? 0.0 : steadyTotal / static_cast<double>(steadyAllocs.size()), sa.max,
              steadyAllocs.size());
  std::printf("  allocations per frame that makes blocks: mean %.1f, max %.0f (%zu frames)\n",
              blockAllocs.empty() ? 0.0 : blockTotal / static_cast<double>(blockAllocs.size()), ba.max,
              blockAllocs.size());
}

// The triangles of every live block renderer: what the tunnel asks the renderer to draw.
std::size_t liveTriangles(const K::LevelManager& level) {
  std::size_t n = 0;
  std::vector<engine::render::MeshRenderer*> parts;
  for (const K::LevelBlock* block : level.activeBlocks) {
    if (block->node().position().z > level.tunnelLength) continue;
    parts.clear();
    block->node().getComponentsInChildren(parts);
    for (const auto* p : parts)
      if (p->sharedMesh()) n += p->sharedMesh()->triangleCount();
  }
  return n;
}

void tunnelScene(double minutes) {
  std::printf("1. The tunnel scene, %.0f minutes of autoplay (%ld frames at 60 Hz)\n", minutes,
              std::lround(minutes * 3600.0));
  DesignedLevel t;
  std::vector<double> all, generating, quiet, generation, cpuAll, cpuGenerating, recycling;
  std::vector<double> allocQuiet;
  std::vector<FrameSample> samplesAll;
  std::map<int, std::vector<double>> perBlockCount;
  struct Worst {
    double frame, generation;
    int blocks;
  };
  std::vector<Worst> worst;
  std::size_t maxTriangles = 0, sumTriangles = 0, samples = 0;
  int maxSection = 0, blocksMade = 0;
  const long frames = std::lround(minutes * 3600.0);
  // The first seconds fill caches and pools; they are not the steady state.
  const long warmup = 300;
  for (long f = 0; f < frames + warmup; ++f) {
    const K::LevelBlock* nearest = t.level->activeBlocks.empty() ? nullptr : t.level->activeBlocks.front();
    const long allocBefore = allocationCount();
    const double cpuStart = threadSeconds();
    const auto start = Clock::now();
    t.scene.frame(kFrame);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = threadSeconds() - cpuStart;
    const long allocs = allocationCount() - allocBefore;
    if (f < warmup) continue;
    samplesAll.push_back({seconds, cpu, allocs, t.level->lastGeneratedBlocks > 0, t.level->lastPreparedCopies > 0});
    all.push_back(seconds);
    cpuAll.push_back(cpu);
    if (t.level->lastGeneratedBlocks > 0) {
      cpuGenerating.push_back(cpu);
      generating.push_back(seconds);
      generation.push_back(t.level->lastGenerationSeconds);
      perBlockCount[std::min(t.level->lastGeneratedBlocks, 12)].push_back(t.level->lastGenerationSeconds);
      worst.push_back({seconds, t.level->lastGenerationSeconds, t.level->lastGeneratedBlocks});
      blocksMade += t.level->lastGeneratedBlocks;
    } else if (!t.level->activeBlocks.empty() && t.level->activeBlocks.front() != nearest) {
      recycling.push_back(seconds);
    } else {
      quiet.push_back(seconds);
      allocQuiet.push_back(static_cast<double>(allocs));
    }
    maxSection = std::max(maxSection, t.level->currentSectionIdx);
    if (f % 60 == 0) {
      const std::size_t tris = liveTriangles(*t.level);
      maxTriangles = std::max(maxTriangles, tris);
      sumTriangles += tris;
      ++samples;
    }
  }
  const Stats a = stats(all), g = stats(generating), gen = stats(generation), q = stats(quiet);
  print("whole frame", a);
  print("frames that only destroy a passed block", stats(recycling));
  print("frames that neither make nor destroy blocks", q);
  print("frames that make blocks (whole frame)", g);
  print("block generation alone, in those frames", gen);
  std::printf("  worst frame that makes blocks: %.1f x the median frame; %d blocks made\n",
              a.median > 0 ? g.max / a.median : 0.0, blocksMade);
  const Stats ca = stats(cpuAll), cg = stats(cpuGenerating);
  print("processor time: whole frame", ca);
  print("processor time: frames that make blocks", cg);
  std::printf("  processor time: worst frame that makes blocks %.1f x the median frame\n",
              ca.median > 0 ? cg.max / ca.median : 0.0);
  std::printf("  generation by blocks made in the frame:");
  for (const auto& [count, times] : perBlockCount)
    std::printf("  %d: %.1f us (%zu)", count, stats(times).median * 1e6, times.size());
  std::printf("\n");
  std::sort(worst.begin(), worst.end(), [](const Worst& x, const Worst& y) { return x.frame > y.frame; });
  std::printf("  costliest frames that make blocks:");
  for (std::size_t i = 0; i < std::min<std::size_t>(4, worst.size()); ++i)
    std::printf("  %.0f us (%d blocks in %.0f us)", worst[i].frame * 1e6, worst[i].blocks, worst[i].generation * 1e6);
  std::printf("\n");
  const Stats al = stats(allocQuiet);
  std::printf("  allocations in a frame without a new block: median %.0f, p99 %.0f, max %.0f\n", al.median, al.p99,
              al.max);
  printHitches(samplesAll);
  std::printf("  tunnel triangles generated ahead: mean %zu, max %zu\n", samples ? sumTriangles / samples : 0,
              maxTriangles);
  std::printf("  bot: %d runs, %d crashes, %d continues, %d give-ups; furthest section generated %d\n",
              t.bot->runsStarted, t.bot->crashes, t.bot->continues, t.bot->giveUps, maxSection);
  std::printf("  components in the scene: %zu, of them live: %zu\n", t.scene.findComponents<engine::Component>(true).size(),
              t.scene.findComponents<engine::Component>(false).size());
}

void wholeGame(double minutes) {
  std::printf("2. The whole game headless, %.0f minutes of autoplay through the menus\n", minutes);
  const auto dir = std::filesystem::temp_directory_path() / ("kestrune-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    app::Options o;
    o.headless = true;
    o.autoplay = true;
    o.dataDir = dir;
    o.configFile = dir / "none.toml";
    app::Application game(o);
    std::vector<double> all;
    std::vector<FrameSample> samples;
    const auto* level = game.scene().findComponent<K::LevelManager>();
    const long frames = std::lround(minutes * 3600.0);
    for (long f = 0; f < frames + 300; ++f) {
      const long allocBefore = allocationCount();
      const double cpuStart = threadSeconds();
      const auto start = Clock::now();
      game.frame();
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      const double cpu = threadSeconds() - cpuStart;
      const long allocs = allocationCount() - allocBefore;
      if (!level) level = game.scene().findComponent<K::LevelManager>();
      if (f < 300) continue;
      all.push_back(seconds);
      samples.push_back({seconds, cpu, allocs, level && level->lastGeneratedBlocks > 0,
                         level && level->lastPreparedCopies > 0});
    }
    print("whole frame", stats(all));
    printHitches(samples);
    const auto* bot = game.scene().findComponent<K::Autoplay>();
    if (bot && level)
      std::printf("  bot: %d runs, %d crashes, %d continues, %d give-ups; distance now %.0f m\n", bot->runsStarted,
                  bot->crashes, bot->continues, bot->giveUps, level->zOffset);
  }
  std::filesystem::remove_all(dir);
}

void physicsStep() {
  std::printf("3. One physics step with a full tunnel (collider sync, then the player's probe)\n");
  DesignedLevel t;
  // Into a run, the ball rolling on whatever it meets; steps are timed only while the whole
  // tunnel ahead is there (no section gate holding it back).
  t.bot->runs.reset();
  t.scene.frame(kFrame);  // scene start: the game manager enters the menus
  K::GameManager::instance->EnterPlayingBare();
  t.player->Reset();
  t.level->StartGame();
  t.player->isInvincible = true;
  std::vector<double> sync, probe, both;
  std::size_t colliders = 0, samples = 0;
  for (int f = 0; f < 60 * 120 && both.size() < 20000; ++f) {
    t.scene.frame(kFrame);
    if (!t.level->enableGeneration || t.level->currentZ < t.level->tunnelLength) continue;
    for (int i = 0; i < 4; ++i) {
      const auto a = Clock::now();
      t.physics.sync();
      const auto b = Clock::now();
      t.player->FixedUpdate();
      const auto c = Clock::now();
      sync.push_back(std::chrono::duration<double>(b - a).count());
      probe.push_back(std::chrono::duration<double>(c - b).count());
      both.push_back(std::chrono::duration<double>(c - a).count());
    }
    colliders += t.physics.world().colliderCount();
    ++samples;
  }
  std::printf("  %zu colliders live on average, %zu moving with their nodes now\n", samples ? colliders / samples : 0,
              t.physics.movingCount());
  print("collider sync", stats(sync));
  print("player step with its probe", stats(probe));
  print("physics step", stats(both));
}

void blockCosts() {
  std::printf("4. Making one block of each template (copy with its creation steps; colliders made then)\n");
  DesignedLevel t;
  t.scene.frame(kFrame);
  for (K::LevelSection* section : t.level->sections) {
    for (const auto& child : section->blockPool->children()) {
      std::vector<double> costs, copying, placing;
      std::size_t nodes = 0, components = 0;
      for (int i = 0; i < 40; ++i) {
        const auto a = Clock::now();
        engine::Node* fresh = t.scene.instantiate(*child, section->activeBlocks);
        costs.push_back(std::chrono::duration<double>(Clock::now() - a).count());
        t.scene.destroy(fresh);
        t.scene.frame(0.0f);
        // The same in two halves: copied ahead, then placed when generated.
        const auto copyStart = Clock::now();
        engine::Scene::PreparedCopy ahead = t.scene.prepareCopy(*child);
        const auto placeStart = Clock::now();
        engine::Node* copy = t.scene.place(std::move(ahead), section->activeBlocks);
        copying.push_back(std::chrono::duration<double>(placeStart - copyStart).count());
        placing.push_back(std::chrono::duration<double>(Clock::now() - placeStart).count());
        if (i == 0) {
          std::vector<engine::Component*> all;
          copy->getComponentsInChildren(all);
          components = all.size();
          std::vector<engine::Node*> stack{copy};
          while (!stack.empty()) {
            engine::Node* n = stack.back();
            stack.pop_back();
            ++nodes;
            for (const auto& c : n->children()) stack.push_back(c.get());
          }
        }
        t.scene.destroy(copy);
        t.scene.frame(0.0f);
      }
      const Stats st = stats(costs), cp = stats(copying), pl = stats(placing);
      std::printf("  %-28s %2zu nodes %3zu components   median %6.1f us  max %6.1f us;  copy ahead %5.1f us, place %5.1f us\n",
                  child->name().c_str(), nodes, components, st.median * 1e6, st.max * 1e6, cp.median * 1e6, pl.median * 1e6);
    }
  }
}

// The block under the ball, and the section it belongs to.
const K::LevelBlock* blockAtPlayer(const K::LevelManager& level) {
  for (const K::LevelBlock* b : level.activeBlocks) {
    const float z = b->node().position().z;
    if (z <= 0.0f && z + b->BlockLength() > 0.0f) return b;
  }
  return nullptr;
}
int sectionOf(const K::LevelManager& level, const K::LevelBlock* block) {
  for (std::size_t i = 0; i < level.sections.size(); ++i)
    if (block && block->node().parent() == level.sections[i]->activeBlocks) return static_cast<int>(i);
  return -1;
}

void botRuns(int runs) {
  std::printf("5. The bot, %d runs from the start without continues\n", runs);
  std::map<std::string, int> crashBlocks;
  std::vector<int> reached(16, 0);
  std::vector<double> distances;
  for (int r = 0; r < runs; ++r) {
    DesignedLevel t;
    t.scene.random().seed(static_cast<std::uint32_t>(1000 + r));
    t.bot->runs = std::make_shared<K::DirectRuns>(0);
    int best = 0, lap = 0;
    bool sawLast = false;
    std::string crashedIn;
    for (int f = 0; f < 60 * 60 * 10; ++f) {
      t.scene.frame(kFrame);
      const K::LevelBlock* b = blockAtPlayer(*t.level);
      if (t.player->crashed) {
        crashedIn = b ? b->node().name() : "?";
        break;
      }
      if (K::GameManager::CurrentState() == K::GameState::Playing) {
        // Sections of a second lap count on from the last one.
        const int s = sectionOf(*t.level, b);
        if (s > 0) best = std::max(best, s + (lap > 0 ? 6 : 0));
        if (s == 6) sawLast = true;
        if (s == 1 && sawLast) lap = 1;
      }
    }
    distances.push_back(t.level->zOffset);
    ++reached[static_cast<std::size_t>(std::min(best, 15))];
    ++crashBlocks[crashedIn.empty() ? "(none)" : crashedIn];
  }
  std::printf("  furthest section reached:");
  for (std::size_t i = 0; i < reached.size(); ++i)
    if (reached[i]) std::printf("  %zu: %d", i, reached[i]);
  std::printf("\n  crashed in:");
  for (const auto& [name, n] : crashBlocks) std::printf("  %s %d", name.c_str(), n);
  const Stats d = stats(distances);
  std::printf("\n  distance: median %.0f m, max %.0f m\n", d.median, d.max);
}

}  // namespace

int main(int argc, char** argv) {
  engine::log::init(true);
  const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
  const std::string parts = argc > 2 ? argv[2] : "123";
  if (parts.find('1') != std::string::npos) tunnelScene(minutes);
  if (parts.find('2') != std::string::npos) wholeGame(minutes);
  if (parts.find('3') != std::string::npos) physicsStep();
  if (parts.find('4') != std::string::npos) blockCosts();
  if (parts.find('5') != std::string::npos) botRuns(20);
  return 0;
}
