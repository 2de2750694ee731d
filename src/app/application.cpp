/*
 * Assembles the whole program in one constructor and then drives its frames. Settings and the
 * store come first, then the scene with the services handed to it, then the console and its
 * commands, and last the game's own nodes, after which the scene starts. A frame is either a fixed
 * step of the scene or a call of the installed driver. Quitting is a flag in the console: app
 * events, the game host and the `quit` command set it, and the loops here look at it between
 * frames or input lines.
 */
#include "app/application.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <iostream>

#include "app/options/command_line.h"
#include "platform/core/log.h"
#include "platform/core/platform_info.h"
#include "platform/core/startup_trace.h"
#include "platform/render/painted_cache.h"
#include "app/window_console.h"
#include "app/game_console.h"
#include "app/host_overlay.h"
#include "app/online_console.h"
#include "app/replay_session.h"
#include "ghost/watch_record_run.h"
#include "app/sound_console.h"
#include "app/tunnel_console.h"
#include "app/ui_console.h"
#include "app/shop_console.h"
#include "scene/game_scene.h"
#include "sound/sound_manager.h"

namespace app {

// The order of steps matters. Services are provided before the game scene is built and started, so
// its components can look them up from the beginning, and the console exists before anything is
// bound to it.
Application::Application(Options options) : options_(std::move(options)) {
  // The game logs an error about the advert set-up at every start, as the phone build does; a
  // desktop player reading the terminal should not take it for a fault.
  engine::log::info("{}; no adverts are shown on the desktop, so the advert set-up error that follows is expected",
                    versionLine());
  if (!options_.platform.empty()) {
    if (auto p = engine::parsePlatform(options_.platform)) engine::setPlatform(*p);
    else engine::log::warn("unknown platform '{}'; use android, ios or desktop", options_.platform);
  }
  // An empty path in the options means the platform's default place; the same holds for the data
  // folder below.
  const auto configFile = options_.configFile.empty() ? engine::defaultConfigFile() : options_.configFile;
  settings_ = engine::Settings::load(configFile);
  const auto dataDir = options_.dataDir.empty() ? engine::defaultDataDir() : options_.dataDir;
  engine::startup_trace::mark("settings read");
  store_ = engine::KeyValueStore::open(dataDir / "store.sqlite3");
  engine::startup_trace::mark("store open");
  userSettings_ = std::make_unique<engine::UserSettings>(configFile, engine::PlayerChoices::from(settings_));
  // `console_` is still null here. The lambda reads it when called, so this works as long as no
  // quit event arrives before the console is made.
  appEvents_.setQuitHandler([this] { console_->requestQuit(); });
  // Pictures the game paints in code are kept here, so later starts need not paint them again.
  engine::render::painted_cache::setFolder(dataDir / "painted");

  scene_ = std::make_unique<engine::Scene>();
  // Seeded before anything is built, so random draws made while building the scene follow the seed
  // too.
  if (options_.seedGiven) scene_->random().seed(options_.seed);
  scene_->provide<engine::KeyValueStore>(store_.get());
  scene_->provide<const engine::Settings>(&settings_);
  scene_->provide<engine::UserSettings>(userSettings_.get());
  userSettings_->addListener([this](const engine::PlayerChoices&) { applyAudioChoices(); });
  appEvents_.addListener([this](engine::AppEvent e) {
    if (e == engine::AppEvent::FocusLost || e == engine::AppEvent::FocusGained) applyAudioChoices();
  });
  // Headless runs mix without a device, on the simulated clock, so they repeat exactly.
  mixer_ = std::make_unique<engine::Mixer>(
      engine::MixerSettings{.masterVolume = settings_.audio.volume,
                            .useDevice = !options_.headless,
                            .openLater = options_.audioDeviceLater});
  scene_->provide<engine::Mixer>(mixer_.get());
  scene_->addSystem(mixer_.get());
  scene_->provide<engine::render::ShaderGlobals>(&shaderGlobals_);
  scene_->provide<engine::render::FogSettings>(&fog_);
  scene_->provide<engine::AppEvents>(&appEvents_);
  engine::startup_trace::mark("mixer made");
  physics_ = std::make_unique<engine::physics::PhysicsScene>();
  physics_->attach(*scene_);
  online_ = std::make_unique<OnlineServices>(settings_, *scene_);
  engine::startup_trace::mark("online services");
  console_ = std::make_unique<Console>(*scene_);
  bindConsole();
  bindSoundConsole(*console_);
  bindTunnelConsole(*console_, *scene_);
  bindUiConsole(*console_, *scene_);
  bindShopConsole(*console_, *scene_);
  bindOnlineConsole(*console_, *scene_, *online_);
  bindAppEventCommands(*console_, appEvents_);
  bindUiRectCommand(*console_, *scene_);
  bindWorldRectCommand(*console_, *scene_);
  // The game's own exit only raises the quit flag; the current frame finishes and the loop stops
  // at its next check.
  gameHost_ = std::make_unique<GameHost>(*scene_, settings_, options_.headless, [this] { console_->requestQuit(); });
  bindGameConsole(*console_, *scene_, *gameHost_);
  engine::startup_trace::mark("host made");

  scene::buildGameScene(*scene_);
  // Headless runs only report the host's overlays; in the window they cover the game.
  if (!options_.headless) buildHostOverlay(*scene_);
  if (options_.autoplay) startAutoplay(*scene_);
  // The ghost joins the scene before it starts, while the recording below is made only once the
  // scene has started. With recording off both are skipped and the replay console is bound to a
  // null pointer.
  if (options_.record) addRecordGhost(*scene_, dataDir);
  Varnel::Kestrune::addReplayCommands(*scene_);
  engine::startup_trace::mark("scene built");
  scene_->start();
  engine::startup_trace::mark("scene started");
  if (options_.record) replay_ = std::make_unique<ReplayRecording>(*scene_, options_, dataDir);
  bindReplayConsole(*console_, replay_.get());
}

Application::~Application() = default;

// One line per error goes to stderr, then the closing notice. The status is 2 whatever the number
// of errors.
int reportContentErrors(const std::vector<std::string>& errors) {
  for (const std::string& e : errors) std::fprintf(stderr, "kestrune: %s\n", e.c_str());
  std::fprintf(stderr, "kestrune: the game does not start until the lines above are fixed\n");
  return 2;
}

void Application::openAudioDevice() { mixer_->openDevice(); }

// Runs on each change of choices or focus and works the levels out afresh from both. With effects
// 80 and music 50 the levels are 0.8 and 0.5; losing focus makes both 0 unless `playUnfocused` is
// set, and mute wins over that setting.
void Application::applyAudioChoices() {
  const engine::PlayerChoices& c = userSettings_->choices();
  const bool quiet = c.mute || (!appEvents_.focused() && !c.playUnfocused);
  Varnel::SoundManager::SetLevels(quiet ? 0.0f : static_cast<float>(c.effects) / 100.0f,
                                  quiet ? 0.0f : static_cast<float>(c.music) / 100.0f);
}

// The driver's returned time is dropped here; runSeconds() calls the driver itself because it
// needs that value.
void Application::frame() {
  if (frameDriver_) frameDriver_();
  else scene_->frame(kHeadlessFrameTime);
}

// Without a driver the time becomes a rounded number of fixed frames: 0.5 s is 30 frames, 0.01 s
// is 1 and 0.005 s is none. With a driver real frame times are added up, so the last frame may
// overshoot, and a quit request ends the wait early.
void Application::runSeconds(double seconds) {
  if (!frameDriver_) {
    runFrames(std::lround(seconds / kHeadlessFrameTime));
    return;
  }
  for (double spent = 0.0; spent < seconds && !console_->quitRequested();) spent += frameDriver_();
}

// Plays the full count without looking at the quit flag; zero or less plays nothing.
void Application::runFrames(long count) {
  for (long i = 0; i < count; ++i) frame();
}

void Application::bindConsole() {
  // Copied into both commands, since this local is gone by the time they run.
  auto frameAnswer = [this]() -> Console::Json {
    return {{"frame", scene_->time().frameCount}, {"time", scene_->time().time}};
  };
  console_->addCommand("step", [this, frameAnswer](std::string_view args) -> Console::Json {
    std::string_view rest = args;
    const auto word = nextWord(rest);
    // A bare `step` means one frame. `step 0` runs none and just reports the current frame and
    // time, while `step -1` or `step x` gets the usage text.
    const auto n = word.empty() ? std::optional<long>(1) : parseCount(word);
    if (!n) return {{"error", "usage: step N"}};
    runFrames(*n);
    return frameAnswer();
  });
  console_->addCommand("wait", [this, frameAnswer](std::string_view args) -> Console::Json {
    std::string_view rest = args;
    // Unlike `step` there is no default: a missing word does not parse, so it gets the usage text.
    const auto seconds = parseNumber(nextWord(rest));
    if (!seconds || *seconds < 0.0) return {{"error", "usage: wait SECONDS"}};
    runSeconds(*seconds);
    return frameAnswer();
  });
}

// The console takes precedence, and the time limit in the options is not read in that mode.
int Application::run() {
  if (options_.console) return runConsole(std::cin, std::cout);
  return runHeadless();
}

int Application::runHeadless() {
  // A negative limit, the default, means an open-ended run that a quit request ends. Otherwise the
  // frame count is fixed beforehand: 2 seconds is 120 frames.
  if (options_.seconds < 0.0) {
    while (!console_->quitRequested()) frame();
    return 0;
  }
  runFrames(std::lround(options_.seconds / kHeadlessFrameTime));
  return 0;
}

// Frames advance here only when a command asks for them. The flag is tested before reading, so
// nothing after `quit` is consumed, and the end of input stops the loop as well. Each answer is
// flushed so that a program on the other end of a pipe gets it at once.
int Application::runConsole(std::istream& in, std::ostream& out) {
  std::string line;
  while (!console_->quitRequested() && std::getline(in, line)) {
    out << console_->execute(line) << '\n' << std::flush;
  }
  return 0;
}

}  // namespace app
