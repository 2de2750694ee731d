// Launch cost of the windowed game: the time from exec to its first drawn menu frame (the game logs
// "First frame drawn" after its first swap) and the peak memory of the process, over several
// launches interleaved with an empty SDL window that opens a GL context and swaps once (this same
// program, run with --empty-window). Run it under a display (xvfb-run works). With --stages it also
// prints when each start-up stage ended (the game's KESTRUNE_STARTUP_TRACE lines), median over the
// launches, beside the empty window's own stages.
#define SDL_MAIN_HANDLED
#include <CLI/CLI.hpp>
#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kMarker = "First frame drawn";
// The first frame that draws the menu's scene; later than the first frame when that shows only the
// opaque start cover.
constexpr const char* kFullMarker = "First full frame drawn";
constexpr const char* kStagePrefix = "startup: ";

struct Launch {
  double firstFrameMs = -1.0;  // < 0: the marker never came
  double fullFrameMs = -1.0;
  double peakMb = 0.0;
  int status = 0;
  std::vector<std::pair<std::string, double>> stages;  // in the order they came
};

// "... startup: STAGE at T ms" → (STAGE, T).
std::optional<std::pair<std::string, double>> parseStage(const char* line) {
  const char* p = std::strstr(line, kStagePrefix);
  if (!p) return std::nullopt;
  p += std::strlen(kStagePrefix);
  const char* at = std::strstr(p, " at ");
  if (!at) return std::nullopt;
  double ms = 0.0;
  if (std::sscanf(at + 4, "%lf ms", &ms) != 1) return std::nullopt;
  return std::make_pair(std::string(p, at), ms);
}

// The child's stage times count from `start`: both sides read the same monotonic clock.
void setTraceOrigin(Clock::time_point start) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
  setenv("KESTRUNE_STARTUP_TRACE", std::to_string(ns).c_str(), 1);
}

// The empty window's own stages, in the game's format.
void emptyStage(const char* stage, Clock::time_point origin) {
  if (!origin.time_since_epoch().count()) return;
  std::fprintf(stderr, "%s%s at %.1f ms\n", kStagePrefix, stage,
               std::chrono::duration<double, std::milli>(Clock::now() - origin).count());
}

Clock::time_point traceOrigin() {
  const char* v = std::getenv("KESTRUNE_STARTUP_TRACE");
  if (!v || !*v) return {};
  return Clock::time_point(std::chrono::nanoseconds(std::strtoll(v, nullptr, 10)));
}

// Runs `args` with its stderr on a pipe; times the first line holding the marker and reads the
// child's peak resident memory once it has exited. A non-empty `shaderCache` is the child's Mesa
// shader cache folder.
std::optional<Launch> launch(const std::vector<std::string>& args, bool quiet, bool stages,
                             const std::string& shaderCache = {}) {
  int err[2];
  if (pipe(err) != 0) return std::nullopt;
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    if (!shaderCache.empty()) setenv("MESA_SHADER_CACHE_DIR", shaderCache.c_str(), 1);
    if (stages) setTraceOrigin(start);
    dup2(err[1], 2);
    close(err[0]);
    close(err[1]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(err[1]);
  Launch result;
  FILE* in = fdopen(err[0], "r");
  char line[4096];
  while (std::fgets(line, sizeof line, in)) {
    if (result.fullFrameMs < 0.0 && std::strstr(line, kFullMarker))
      result.fullFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    else if (result.firstFrameMs < 0.0 && std::strstr(line, kMarker))
      result.firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    else if (auto stage = parseStage(line))
      result.stages.push_back(std::move(*stage));
    else if (!quiet)
      std::fputs(line, stderr);
  }
  std::fclose(in);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return std::nullopt;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
  return result;
}

// The baseline: an SDL window with the game's kind of GL context, cleared and swapped once.
int emptyWindow(int width, int height) {
  const Clock::time_point origin = traceOrigin();
  emptyStage("main", origin);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "empty window: %s\n", SDL_GetError());
    return 2;
  }
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  emptyStage("video started", origin);
  SDL_Window* w = SDL_CreateWindow("empty", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                   SDL_WINDOW_OPENGL);
  emptyStage("window made", origin);
  SDL_GLContext context = w ? SDL_GL_CreateContext(w) : nullptr;
  emptyStage("context made", origin);
  if (!context) {
    std::fprintf(stderr, "empty window: %s\n", SDL_GetError());
    return 2;
  }
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapWindow(w);
  emptyStage("first frame drawn", origin);
  std::fprintf(stderr, "%s\n", kMarker);
  std::fflush(stderr);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(w);
  SDL_Quit();
  return 0;
}

struct Summary {
  double median = 0.0, min = 0.0, max = 0.0;
};

Summary summarise(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.front(), v.back()};
}

void print(const char* name, const std::vector<Launch>& runs) {
  std::vector<double> ms, mb;
  for (const auto& r : runs) {
    if (r.firstFrameMs >= 0.0) ms.push_back(r.firstFrameMs);
    mb.push_back(r.peakMb);
  }
  const Summary t = summarise(ms), m = summarise(mb);
  std::printf("%-13s first frame median %6.1f ms  min %6.1f  max %6.1f   peak memory median %6.1f MB  min %6.1f  max %6.1f"
              "   (%zu of %zu drew)\n",
              name, t.median, t.min, t.max, m.median, m.min, m.max, ms.size(), runs.size());
  std::vector<double> full;
  for (const auto& r : runs)
    if (r.fullFrameMs >= 0.0) full.push_back(r.fullFrameMs);
  if (full.empty()) return;
  const Summary f = summarise(full);
  std::printf("%-13s first full frame (the menu's scene drawn, under the cover if there is one) median %6.1f ms  min %6.1f  max %6.1f\n",
              "", f.median, f.min, f.max);
}

// Each stage's median end time, in the order of the first launch that reached it.
void printStages(const char* name, const std::vector<Launch>& runs) {
  std::vector<std::string> order;
  std::map<std::string, std::vector<double>> times;
  for (const auto& r : runs)
    for (const auto& [stage, ms] : r.stages) {
      if (!times.count(stage)) order.push_back(stage);
      times[stage].push_back(ms);
    }
  if (order.empty()) return;
  std::printf("%s, start-up stages (median end, ms from exec; step from the stage before):\n", name);
  double before = 0.0;
  for (const auto& stage : order) {
    const double at = summarise(times[stage]).median;
    std::printf("  %-26s %7.1f  %+7.1f\n", stage.c_str(), at, at - before);
    before = at;
  }
}

// The machine's load average over the last minute: figures taken on a busy machine say so.
std::string loadAverage() {
  FILE* f = std::fopen("/proc/loadavg", "r");
  if (!f) return "unknown";
  char text[64] = {};
  const bool read = std::fgets(text, sizeof text, f) != nullptr;
  std::fclose(f);
  if (!read) return "unknown";
  std::string s(text);
  return s.substr(0, s.find(' '));
}

std::filesystem::path selfPath() { return std::filesystem::read_symlink("/proc/self/exe"); }

// Where Mesa keeps compiled shaders for these launches, as it looks for the folder; a warm cache
// takes most of the shader work off the first frame, so the figures depend on it.
std::string shaderCacheNote() {
  const char* off = std::getenv("MESA_SHADER_CACHE_DISABLE");
  if (off && (std::strcmp(off, "true") == 0 || std::strcmp(off, "1") == 0)) return "off (MESA_SHADER_CACHE_DISABLE)";
  std::filesystem::path dir;
  if (const char* d = std::getenv("MESA_SHADER_CACHE_DIR"); d && *d) {
    dir = d;
  } else if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x) {
    dir = std::filesystem::path(x) / "mesa_shader_cache";
  } else if (const char* h = std::getenv("HOME"); h && *h) {
    dir = std::filesystem::path(h) / ".cache" / "mesa_shader_cache";
  } else {
    return "none (no HOME)";
  }
  std::error_code ec;
  return dir.string() + (std::filesystem::exists(dir, ec) ? "" : " (not made yet)");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Time from exec to the first drawn menu frame and peak memory, against an empty SDL window."};
  int runs = 10;
  std::string size = "540x960";
  double seconds = 2.0;
  bool empty = false, verbose = false, coldShaders = false, stages = false;
  std::filesystem::path game = selfPath().parent_path() / "../../src/app/kestrune";
  std::filesystem::path dataDir = std::filesystem::temp_directory_path() / "kestrune-bench-launch";
  cli.add_option("--runs", runs, "launches of each");
  cli.add_option("--size", size, "window size WxH");
  cli.add_option("--seconds", seconds, "seconds the game runs its menu after starting (memory settles)");
  cli.add_option("--game", game, "the game's binary");
  std::vector<std::filesystem::path> others;
  cli.add_option("--also", others, "another build of the game to launch in the same sitting (e.g. before a change)");
  cli.add_option("--data-dir", dataDir, "the game's data folder, shared by all launches");
  cli.add_flag("--verbose", verbose, "pass the children's logs through");
  cli.add_flag("--cold-shaders", coldShaders,
               "give every game launch an empty Mesa shader cache, as on a machine's first start");
  cli.add_flag("--stages", stages, "print when each start-up stage ended (median over the launches)");
  cli.add_flag("--empty-window", empty, "(internal) be the empty window");
  CLI11_PARSE(cli, argc, argv);
  int width = 540, height = 960;
  if (std::sscanf(size.c_str(), "%dx%d", &width, &height) != 2) return 2;
  if (empty) return emptyWindow(width, height);

  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "bench_launch needs a display; run it as:\n  xvfb-run -s \"-screen 0 1280x1440x24\" %s\n", argv[0]);
    return 2;
  }
  // No sound device here is the common case; a fixed driver keeps runs comparable.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::filesystem::create_directories(dataDir);
  const std::string config = (dataDir / "no-config.toml").string();
  // Each build gets a data folder of its own, so one build's kept pictures do not serve another.
  std::vector<std::vector<std::string>> cases = {{selfPath().string(), "--empty-window", "--size", size}};
  others.insert(others.begin(), game);
  for (std::size_t i = 0; i < others.size(); ++i) {
    const auto data = dataDir / std::to_string(i);
    std::filesystem::create_directories(data);
    cases.push_back({std::filesystem::weakly_canonical(others[i]).string(), "--size", size, "--seconds",
                     std::to_string(seconds), "--no-frame-limit", "--data-dir", data.string(), "--config", config});
  }

  const std::string loadBefore = loadAverage();
  std::vector<std::vector<Launch>> results(cases.size());
  for (int i = 0; i < runs; ++i) {
    // Each round starts one case further on: the launch right after another process starts its
    // video more slowly than the next, which would otherwise always fall on the same build.
    for (std::size_t k = 0; k < cases.size(); ++k) {
      const std::size_t c = (k + static_cast<std::size_t>(i)) % cases.size();
      std::string cache;
      if (coldShaders && c > 0) {
        cache = (dataDir / ("shaders-" + std::to_string(c) + "-" + std::to_string(i))).string();
        std::filesystem::remove_all(cache);
      }
      const auto r = launch(cases[c], !verbose, stages, cache);
      if (!cache.empty()) std::filesystem::remove_all(cache);
      if (!r) {
        std::fprintf(stderr, "cannot launch %s\n", cases[c].front().c_str());
        return 1;
      }
      if (r->status != 0) std::fprintf(stderr, "%s exited with %d\n", cases[c].front().c_str(), r->status);
      results[c].push_back(*r);
    }
  }
  std::printf("%d launches each at %s, interleaved, each round starting one case further on (the first launch of a build fills its data folder)\n", runs,
              size.c_str());
  std::printf("load average (1 min): %s before, %s after\n", loadBefore.c_str(), loadAverage().c_str());
  std::printf("Mesa shader cache: %s\n", coldShaders ? "a fresh one for every game launch" : shaderCacheNote().c_str());
  print("empty window", results[0]);
  for (std::size_t c = 1; c < cases.size(); ++c) {
    print(c == 1 ? "game" : ("game " + std::to_string(c)).c_str(), results[c]);
    if (c > 1) std::printf("  game %zu is %s\n", c, cases[c].front().c_str());
  }
  const auto ratio = [&](std::size_t c) {
    std::vector<double> a, b;
    for (const auto& r : results[c]) if (r.firstFrameMs >= 0.0) a.push_back(r.firstFrameMs);
    for (const auto& r : results[0]) if (r.firstFrameMs >= 0.0) b.push_back(r.firstFrameMs);
    const double base = summarise(b).median;
    return base > 0.0 ? summarise(a).median / base : 0.0;
  };
  for (std::size_t c = 1; c < cases.size(); ++c)
    std::printf("%s first frame / empty window: %.2f×\n", c == 1 ? "game" : ("game " + std::to_string(c)).c_str(), ratio(c));
  if (stages) {
    printStages("empty window", results[0]);
    for (std::size_t c = 1; c < cases.size(); ++c)
      printStages(c == 1 ? "game" : ("game " + std::to_string(c)).c_str(), results[c]);
  }
  return 0;
}
