// The tunnel under load: ten minutes of autoplay headless, frame by frame.
//
//   1. The tunnel scene alone (level, player, camera, bot; runs started and continued directly):
//      whole-frame cost, block generation cost, allocations per frame.
//   2. The whole game (every subsystem, runs through the menus): whole-frame cost.
//   Both print the hitch figures (all, quiet and block frames; processor time and wall clock) and
//   the costliest frames with their events and, from a profiled second pass, the classes that
//   took the time.
//   3. One physics step with a full tunnel: collider sync plus the player's probe.
//   4. The copy of one block of each template.  5. The bot's distances over seeded runs.
//
// Figures are printed; nothing fails. Usage: bench_tunnel [minutes] [parts] [quick] (defaults 10, "123").
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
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
#include "shop/crystal.h"
#include "support/allocation_counter.h"
#include "support/designed_level.h"
#include "tunnel/level_block.h"
#include "tunnel/level_manager.h"
#include "tunnel/level_section.h"
#include "tunnel/player_control.h"
#include "tween/simple_tweener.h"
#include "ui/info_popup.h"
#include "ui/menu_system.h"
#include "platform/store/key_value_store.h"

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
// The thread's page faults so far: a frame that touches fresh memory pays the kernel for it.
long threadFaults() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt + u.ru_majflt;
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

// What happened in a frame, read off the game's state around it.
enum Event : unsigned {
  kBlockPlaced = 1u << 0,
  kCopiedAhead = 1u << 1,
  kBlockDestroyed = 1u << 2,
  kGate = 1u << 3,  // a section break passed: the speed rose and the popup showed its message
  kCrash = 1u << 4,
  kRevived = 1u << 5,
  kScreenShown = 1u << 6,
  kTweenStarted = 1u << 7,
  kReplanned = 1u << 8,
  kStoreWrite = 1u << 9,
  kPopup = 1u << 10,
};
std::string eventNames(unsigned e) {
  static constexpr std::pair<unsigned, const char*> kNames[] = {
      {kBlockPlaced, "block placed"}, {kCopiedAhead, "copy ahead"},   {kBlockDestroyed, "block destroyed"},
      {kGate, "gate"},                {kCrash, "crash"},              {kRevived, "continue"},
      {kScreenShown, "screen shown"}, {kTweenStarted, "tween started"}, {kReplanned, "bot replanned"},
      {kStoreWrite, "store write"},   {kPopup, "popup shown"}};
  std::string out;
  for (const auto& [bit, name] : kNames)
    if (e & bit) out += (out.empty() ? "" : ", ") + std::string(name);
  return out.empty() ? "nothing" : out;
}

// The game state the events are read from; a frame's events are the differences across it.
struct Watch {
  const K::LevelManager* level = nullptr;
  const K::PlayerControl* player = nullptr;
  const K::Autoplay* bot = nullptr;
  const K::MenuSystem* menus = nullptr;
  const K::InfoPopup* popup = nullptr;
  const K::CrystalSpawner* crystals = nullptr;
  engine::Scene* scene = nullptr;
  engine::KeyValueStore* store = nullptr;

  struct State {
    std::size_t blocks = 0;
    const void* nearest = nullptr;
    float speedMultiplier = 1.0f;
    bool crashed = false;
    const void* screen = nullptr;
    long tweens = 0, plans = 0, writes = 0;
    bool popup = false;
  };
  void find(engine::Scene& s) {
    scene = &s;
    if (!level) level = s.findComponent<K::LevelManager>();
    if (!player) player = s.findComponent<K::PlayerControl>();
    if (!bot) bot = s.findComponent<K::Autoplay>();
    if (!menus) menus = s.findComponent<K::MenuSystem>();
    if (!popup) popup = s.findComponent<K::InfoPopup>(true);
    if (!crystals) crystals = s.findComponent<K::CrystalSpawner>(true);
    store = s.service<engine::KeyValueStore>();
  }
  [[nodiscard]] State read() const {
    State st;
    if (level) {
      st.blocks = level->activeBlocks.size();
      st.nearest = level->activeBlocks.empty() ? nullptr : level->activeBlocks.front();
    }
    if (player) {
      st.speedMultiplier = player->speedMultiplier;
      st.crashed = player->crashed;
    }
    if (menus) st.screen = menus->CurrentScreen();
    if (const auto* tweener = scene ? Varnel::SimpleTween::SimpleTweener::Find(*scene) : nullptr)
      st.tweens = tweener->tweensAdded;
    if (bot) st.plans = bot->plans;
    if (store) st.writes = store->writeCount();
    if (popup) st.popup = popup->IsShowing();
    return st;
  }
  [[nodiscard]] unsigned events(const State& a, const State& b) const {
    unsigned e = 0;
    if (level && level->lastGeneratedBlocks > 0) e |= kBlockPlaced;
    if ((level && level->lastPreparedCopies > 0) || (crystals && crystals->lastPreparedCopies > 0)) e |= kCopiedAhead;
    if (b.nearest != a.nearest && a.nearest && !(e & kBlockPlaced && a.blocks == 0)) e |= kBlockDestroyed;
    if (b.speedMultiplier > a.speedMultiplier) e |= kGate;
    if (b.crashed && !a.crashed) e |= kCrash;
    if (a.crashed && !b.crashed) e |= kRevived;
    if (b.screen != a.screen) e |= kScreenShown;
    if (b.tweens != a.tweens) e |= kTweenStarted;
    if (b.plans != a.plans) e |= kReplanned;
    if (b.writes != a.writes) e |= kStoreWrite;
    if (b.popup && !a.popup) e |= kPopup;
    return e;
  }
};

// Per component class, the time its steps took in one frame (the wall clock: the thread's
// processor clock is a system call, which would weigh on a frame as much as its steps) (nested steps counted once, in the
// innermost), through the scene's step observers. Fixed arrays: the profiler allocates nothing,
// so the allocation counts of a profiled frame stay the game's own.
class StepProfiler {
 public:
  struct Share {
    std::string_view type;
    double seconds;
  };
  static constexpr std::size_t kTop = 4;

  void attach(engine::Scene& scene) {
    scene.observeSteps([this](const engine::Component& c, const char*) { begin(c.typeName()); });
    scene.observeStepEnds([this](const engine::Component&, const char*) { end(); });
  }
  static void detach(engine::Scene& scene) {
    scene.observeSteps(nullptr);
    scene.observeStepEnds(nullptr);
  }
  void beginFrame() {
    used_ = 0;
    depth_ = 0;
    inSteps_ = 0;
  }
  // The costliest classes of the frame, and the time spent outside every step.
  [[nodiscard]] std::array<Share, kTop> top(double frameSeconds, double& outside) const {
    std::array<Share, kTop> out{};
    std::array<Share, kTypes> sorted{};
    std::copy(types_.begin(), types_.begin() + static_cast<std::ptrdiff_t>(used_), sorted.begin());
    std::partial_sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(std::min(used_, kTop)),
                      sorted.begin() + static_cast<std::ptrdiff_t>(used_),
                      [](const Share& a, const Share& b) { return a.seconds > b.seconds; });
    std::copy(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(std::min(used_, kTop)), out.begin());
    outside = std::max(0.0, frameSeconds - inSteps_);
    return out;
  }

 private:
  static constexpr std::size_t kTypes = 128;
  struct Open {
    std::string_view type;
    Clock::time_point start;
    double children;
  };
  void begin(std::string_view type) {
    if (depth_ < stack_.size()) stack_[depth_] = {type, Clock::now(), 0.0};
    ++depth_;
  }
  void end() {
    if (depth_ == 0) return;
    --depth_;
    if (depth_ >= stack_.size()) return;
    const Open& o = stack_[depth_];
    const double spent = std::chrono::duration<double>(Clock::now() - o.start).count();
    add(o.type, spent - o.children);
    if (depth_ > 0) stack_[depth_ - 1].children += spent;
    else inSteps_ += spent;
  }
  void add(std::string_view type, double seconds) {
    for (std::size_t i = 0; i < used_; ++i)
      if (types_[i].type == type) {
        types_[i].seconds += seconds;
        return;
      }
    if (used_ < kTypes) types_[used_++] = {type, seconds};
  }
  std::array<Share, kTypes> types_{};
  std::size_t used_ = 0;
  std::array<Open, 32> stack_{};
  std::size_t depth_ = 0;
  double inSteps_ = 0.0;
};

// One frame of a timed pass: its cost, the allocations in it and what happened in it.
struct FrameSample {
  long index;
  double started;  // steady clock, seconds: lines a frame up with a profiler's samples
  double seconds, cpu;
  long allocations;
  unsigned events;
  long faults;
  [[nodiscard]] bool madeBlocks() const { return (events & kBlockPlaced) != 0; }
};
// A profiled frame's breakdown.
struct FrameBreakdown {
  std::array<StepProfiler::Share, StepProfiler::kTop> top;
  double outside;
  unsigned events;
};

void printRow(const char* what, const std::vector<double>& wall, const std::vector<double>& cpu) {
  const Stats w = stats(wall), c = stats(cpu);
  std::printf("  %-22s %6zu frames  cpu: median %6.2f p99 %7.2f max %8.2f us, max/median %5.1f   "
              "wall: median %6.2f p99 %7.2f max %8.2f us, max/median %5.1f\n",
              what, c.count, c.median * 1e6, c.p99 * 1e6, c.max * 1e6, c.median > 0 ? c.max / c.median : 0.0,
              w.median * 1e6, w.p99 * 1e6, w.max * 1e6, w.median > 0 ? w.max / w.median : 0.0);
}

// What the no-hitch goal reads: the worst frame against the median (processor time of the main
// thread, and wall clock), all frames, quiet ones (no new block) and block frames; the
// allocations in quiet frames (the goal is none) and in block frames, the main thread's own (what the
// host's and the file writer's threads do meanwhile is not the frame's).
void printHitches(const std::vector<FrameSample>& frames) {
  std::vector<double> wall, cpu, quietWall, quietCpu, blockWall, blockCpu, gateWall, gateCpu;
  long quietAllocMax = 0, aheadAllocMax = 0, blockAllocMax = 0;
  double blockAllocSum = 0;
  std::size_t ahead = 0, aheadAllocating = 0, allocatingQuiet = 0;
  for (const FrameSample& f : frames) {
    wall.push_back(f.seconds);
    cpu.push_back(f.cpu);
    if (f.events & kGate) {
      gateWall.push_back(f.seconds);
      gateCpu.push_back(f.cpu);
    }
    if (f.madeBlocks()) {
      blockWall.push_back(f.seconds);
      blockCpu.push_back(f.cpu);
      blockAllocMax = std::max(blockAllocMax, f.allocations);
      blockAllocSum += static_cast<double>(f.allocations);
    } else {
      quietWall.push_back(f.seconds);
      quietCpu.push_back(f.cpu);
      quietAllocMax = std::max(quietAllocMax, f.allocations);
      allocatingQuiet += f.allocations > 0 ? 1 : 0;
      if (f.events & kCopiedAhead) {
        ++ahead;
        aheadAllocating += f.allocations > 0 ? 1 : 0;
        aheadAllocMax = std::max(aheadAllocMax, f.allocations);
      }
    }
  }
  printRow("all frames", wall, cpu);
  printRow("quiet (no new block)", quietWall, quietCpu);
  printRow("block frames", blockWall, blockCpu);
  // A passed gate refills the tunnel up to its full length at once: the costliest block frames.
  printRow("gate frames", gateWall, gateCpu);
  const Stats c = stats(cpu), w = stats(wall);
  std::size_t overCpu = 0, overWall = 0;
  for (double x : cpu) overCpu += x > 3.0 * c.median ? 1 : 0;
  for (double x : wall) overWall += x > 3.0 * w.median ? 1 : 0;
  std::printf("  frames over 3 x the median: %zu of %zu (processor time), %zu (wall clock)\n", overCpu, cpu.size(),
              overWall);
  // Those frames by what happened in them (processor time), so a kind of frame that always
  // hitches stands apart from one that only sometimes lands on a busy moment.
  struct Over {
    int count = 0;
    double most = 0.0;
    long faults = 0;
  };
  std::map<std::string, Over> overByKind;
  long faultsOver = 0, faultsAll = 0;
  for (const FrameSample& f : frames) {
    faultsAll += f.faults;
    if (f.cpu > 3.0 * c.median) {
      Over& o = overByKind[eventNames(f.events)];
      ++o.count;
      o.most = std::max(o.most, f.cpu);
      o.faults += f.faults;
      faultsOver += f.faults;
    }
  }
  for (const auto& [kind, o] : overByKind)
    std::printf("    over 3 x with %s: %d, up to %.1f us, %.1f page faults each\n", kind.c_str(), o.count, o.most * 1e6,
                static_cast<double>(o.faults) / o.count);
  std::printf("  page faults: %ld in all frames, %ld of them in the frames over 3 x\n", faultsAll, faultsOver);
  // Every frame, one a line, for lining frames up with a sampling profiler's timestamps (the
  // steady clock is the monotonic one) or with the same frames of another run.
  if (const char* path = std::getenv("KESTRUNE_BENCH_FRAMES"))
    if (FILE* out = std::fopen(path, "a")) {
      for (const FrameSample& f : frames)
        std::fprintf(out, "%ld %.9f %.9f %.9f %ld %s\n", f.index, f.started, f.seconds, f.cpu, f.faults,
                     eventNames(f.events).c_str());
      std::fclose(out);
    }
  std::printf("  allocations per quiet frame: max %ld, %zu frames allocating (of them %zu of the %zu that copy a block "
              "ahead, max %ld)\n",
              quietAllocMax, allocatingQuiet, aheadAllocating, ahead, aheadAllocMax);
  // What the allocating quiet frames did that others did not (a block copied ahead aside).
  std::map<std::string, std::pair<int, long>> byCause;
  for (const FrameSample& f : frames)
    if (!f.madeBlocks() && !(f.events & kCopiedAhead) && f.allocations > 0) {
      auto& [n, most] = byCause[eventNames(f.events)];
      ++n;
      most = std::max(most, f.allocations);
    }
  for (const auto& [cause, figures] : byCause)
    std::printf("    quiet frames allocating with %s: %d, up to %ld each\n", cause.c_str(), figures.first,
                figures.second);
  std::printf("  allocations per block frame: mean %.1f, max %ld (%zu frames)\n",
              blockCpu.empty() ? 0.0 : blockAllocSum / static_cast<double>(blockCpu.size()), blockAllocMax,
              blockCpu.size());
}

// The costliest frames by processor time, what happened in them and which classes' steps took
// the time: from a second, profiled pass over the same frames (a headless run repeats itself;
// where the events differ, the profiled frame's own are shown too).
void printTopFrames(const std::vector<FrameSample>& frames, const std::vector<FrameBreakdown>& profiled,
                    std::size_t count) {
  std::vector<FrameSample> sorted(frames);
  std::sort(sorted.begin(), sorted.end(), [](const FrameSample& a, const FrameSample& b) { return a.cpu > b.cpu; });
  std::vector<double> cpu;
  for (const FrameSample& f : frames) cpu.push_back(f.cpu);
  const double median = stats(cpu).median;
  std::printf("  the %zu costliest frames (processor time, x the median), and where the profiled pass spent them:\n",
              count);
  for (std::size_t i = 0; i < std::min(count, sorted.size()); ++i) {
    const FrameSample& f = sorted[i];
    std::printf("   %2zu. frame %6ld %7.1f us (%4.1f x; wall %7.1f us), %3ld allocations: %s  [at %.6f s]\n", i + 1,
                f.index, f.cpu * 1e6, median > 0 ? f.cpu / median : 0.0, f.seconds * 1e6, f.allocations,
                eventNames(f.events).c_str(), f.started);
    const auto at = static_cast<std::size_t>(f.index - frames.front().index);
    if (at >= profiled.size()) continue;
    const FrameBreakdown& b = profiled[at];
    std::printf("       ");
    if (b.events != f.events) std::printf(" (profiled: %s)", eventNames(b.events).c_str());
    for (const auto& share : b.top)
      if (!share.type.empty())
        std::printf(" %.*s %.1f us;", static_cast<int>(share.type.size()), share.type.data(), share.seconds * 1e6);
    std::printf(" outside component steps %.1f us\n", b.outside * 1e6);
  }
}

// Runs `frames` frames of `frame()` on `scene`, sampling each; with a profiler, also the steps'
// breakdown of every frame, kept for the costliest.
template <typename FrameFn>
std::vector<FrameSample> samplePass(engine::Scene& scene, long frames, long warmup, FrameFn&& frame,
                                    StepProfiler* profiler, std::vector<FrameBreakdown>* breakdowns) {
  std::vector<FrameSample> out;
  out.reserve(static_cast<std::size_t>(frames));
  Watch watch;
  watch.find(scene);
  if (profiler) profiler->attach(scene);
  if (breakdowns) breakdowns->reserve(static_cast<std::size_t>(frames));
  for (long f = 0; f < frames + warmup; ++f) {
    watch.find(scene);
    const Watch::State before = watch.read();
    if (profiler) profiler->beginFrame();
    const long allocBefore = threadAllocationCount();
    const long faultsBefore = threadFaults();
    const double cpuStart = threadSeconds();
    const auto start = Clock::now();
    frame();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = threadSeconds() - cpuStart;
    const long allocs = threadAllocationCount() - allocBefore;
    watch.find(scene);
    const unsigned events = watch.events(before, watch.read());
    if (f < warmup) continue;
    const long faults = threadFaults() - faultsBefore;
    out.push_back({f, std::chrono::duration<double>(start.time_since_epoch()).count(), seconds, cpu, allocs, events,
                   faults});
    if (profiler && breakdowns) {
      FrameBreakdown b{};
      b.top = profiler->top(seconds, b.outside);
      b.events = events;
      breakdowns->push_back(b);
    }
  }
  if (profiler) StepProfiler::detach(scene);
  return out;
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

void tunnelScene(double minutes, bool profile) {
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
  Watch watch;
  watch.find(t.scene);
  for (long f = 0; f < frames + warmup; ++f) {
    const K::LevelBlock* nearest = t.level->activeBlocks.empty() ? nullptr : t.level->activeBlocks.front();
    const Watch::State before = watch.read();
    const long allocBefore = threadAllocationCount();
    const long faultsBefore = threadFaults();
    const double cpuStart = threadSeconds();
    const auto start = Clock::now();
    t.scene.frame(kFrame);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = threadSeconds() - cpuStart;
    const long allocs = threadAllocationCount() - allocBefore;
    const unsigned events = watch.events(before, watch.read());
    if (f < warmup) continue;
    const long faults = threadFaults() - faultsBefore;
    samplesAll.push_back({f, std::chrono::duration<double>(start.time_since_epoch()).count(), seconds, cpu, allocs,
                          events, faults});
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
  printHitches(samplesAll);
  if (!profile) printTopFrames(samplesAll, {}, 20);
  if (profile) {
    // The same frames again (the level is seeded the same), with every step timed.
    DesignedLevel again;
    StepProfiler profiler;
    std::vector<FrameBreakdown> breakdowns;
    samplePass(again.scene, frames, warmup, [&] { again.scene.frame(kFrame); }, &profiler, &breakdowns);
    printTopFrames(samplesAll, breakdowns, 20);
  }
  std::printf("  tunnel triangles generated ahead: mean %zu, max %zu\n", samples ? sumTriangles / samples : 0,
              maxTriangles);
  std::printf("  bot: %d runs, %d crashes, %d continues, %d give-ups; furthest section generated %d\n",
              t.bot->runsStarted, t.bot->crashes, t.bot->continues, t.bot->giveUps, maxSection);
  std::printf("  components in the scene: %zu, of them live: %zu\n", t.scene.findComponents<engine::Component>(true).size(),
              t.scene.findComponents<engine::Component>(false).size());
}

void wholeGame(double minutes, bool profile) {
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
    const long frames = std::lround(minutes * 3600.0);
    const std::vector<FrameSample> samples =
        samplePass(game.scene(), frames, 300, [&] { game.frame(); }, nullptr, nullptr);
    printHitches(samples);
    if (!profile) printTopFrames(samples, {}, 20);
    if (profile) {
      // The same session once more in a fresh data folder, with every step timed.
      const auto again = dir / "profiled";
      std::filesystem::create_directories(again);
      app::Options po = o;
      po.dataDir = again;
      app::Application profiledGame(po);
      StepProfiler profiler;
      std::vector<FrameBreakdown> breakdowns;
      samplePass(profiledGame.scene(), frames, 300, [&] { profiledGame.frame(); }, &profiler, &breakdowns);
      printTopFrames(samples, breakdowns, 20);
    }
    if (const auto* store = game.scene().service<engine::KeyValueStore>())
      std::printf("  store: %ld writes on the main thread (%ld of them committed there), the longest %.1f us of "
                  "processor time, %.1f us of wall clock\n",
                  store->writeCount(), store->callerCommits(), store->longestWriteProcessorSeconds() * 1e6,
                  store->longestWriteSeconds() * 1e6);
    const auto* level = game.scene().findComponent<K::LevelManager>();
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
  double sum = 0;
  for (double x : distances) sum += x;
  std::printf("\n  distance: median %.0f m, mean %.0f m, max %.0f m\n", d.median,
              distances.empty() ? 0.0 : sum / static_cast<double>(distances.size()), d.max);
}

}  // namespace

int main(int argc, char** argv) {
  engine::log::init(true);
  const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
  const std::string parts = argc > 2 ? argv[2] : "123";
  // A third argument "quick" leaves out the profiled second passes (for a profiler's own runs).
  const bool profile = !(argc > 3 && std::string(argv[3]) == "quick");
  if (parts.find('1') != std::string::npos) tunnelScene(minutes, profile);
  if (parts.find('2') != std::string::npos) wholeGame(minutes, profile);
  if (parts.find('3') != std::string::npos) physicsStep();
  if (parts.find('4') != std::string::npos) blockCosts();
  if (parts.find('5') != std::string::npos) botRuns(300);
  return 0;
}
