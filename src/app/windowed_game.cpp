#include "app/windowed_game.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <iostream>
#include <mutex>
#include <optional>
#include <variant>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/startup_trace.h"
#include "platform/core/worker.h"
#include "platform/input/input_devices.h"
#include "platform/render/gl/scene_renderer.h"
#include "platform/render/gl/screenshot.h"
#include "platform/render/gl/shader_library.h"
#include "platform/render/gl_ui/ui_renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/screen_cover.h"
#include "platform/ui/event_system.h"
#include "platform/window/event_pump.h"
#include "platform/window/frame_pacer.h"
#include "platform/window/main_loop.h"
#include "platform/window/window.h"
#include "app/launch_frames.h"
#include "app/replay_session.h"
#include "replay/player.h"
#include "replay/viewer.h"
#include "scene/game_scene.h"
#include "scene/ui_kit.h"
#include "platform/ui/font.h"
#include "platform/ui/text.h"

namespace app {
namespace {

using Clock = std::chrono::steady_clock;

float secondsSince(Clock::time_point t) { return std::chrono::duration<float>(Clock::now() - t).count(); }

// Lines typed on standard input, read on a thread of their own so frames keep running while
// nobody types. The state is shared so the thread may outlive the game at exit.
class LineReader {
 public:
  LineReader() : state_(std::make_shared<State>()) {
    std::thread([s = state_] {
      std::string line;
      while (std::getline(std::cin, line)) {
        std::lock_guard lock(s->mutex);
        s->lines.push_back(std::move(line));
      }
      std::lock_guard lock(s->mutex);
      s->ended = true;
    }).detach();
  }
  // The next line, if one is waiting.
  std::optional<std::string> next() {
    std::lock_guard lock(state_->mutex);
    if (state_->lines.empty()) return std::nullopt;
    std::string line = std::move(state_->lines.front());
    state_->lines.pop_front();
    return line;
  }
  [[nodiscard]] bool ended() const {
    std::lock_guard lock(state_->mutex);
    return state_->ended && state_->lines.empty();
  }

 private:
  struct State {
    std::mutex mutex;
    std::deque<std::string> lines;
    bool ended = false;
  };
  std::shared_ptr<State> state_;
};

// A focused text entry takes the editing keys before the game sees them; true when it used the key.
bool editText(engine::Scene& scene, int code) {
  auto* events = engine::ui::EventSystem::current(scene);
  if (!events || !events->wantsTextInput()) return false;
  using engine::ui::EditKey;
  namespace keys = engine::keys;
  switch (code) {
    case keys::kBackspace: events->editKey(EditKey::Backspace); return true;
    case keys::kDelete: events->editKey(EditKey::Delete); return true;
    case keys::kLeft: events->editKey(EditKey::Left); return true;
    case keys::kRight: events->editKey(EditKey::Right); return true;
    case keys::kHome: events->editKey(EditKey::Home); return true;
    case keys::kEnd: events->editKey(EditKey::End); return true;
    case keys::kReturn:
    case keys::kKeypadEnter: events->editKey(EditKey::Submit); return true;
    case keys::kEscape: events->editKey(EditKey::Cancel); return true;
    default: return false;
  }
}

}  // namespace

struct WindowedGame::Impl {
  Options options;
  // Declared in construction order; destroyed in reverse, so the scene goes before the GL objects
  // and those before the context.
  std::unique_ptr<engine::window::Window> window;
  std::unique_ptr<engine::render::gl::ShaderLibrary> shaders;
  std::unique_ptr<engine::render::gl::SceneRenderer> sceneRenderer;
  std::unique_ptr<engine::render::gl::UiRenderer> uiRenderer;
  std::unique_ptr<Application> application;
  std::unique_ptr<engine::input::InputDevices> input;
  std::unique_ptr<engine::window::EventPump> pump;
  // Made once, so pumping a frame allocates nothing.
  const engine::window::EventPump::Handler dispatcher = [this](const engine::input::Event& e) { dispatch(e); };
  engine::window::FramePacer pacer;
  bool quit = false;
  bool unpaced = false;
  std::optional<std::filesystem::path> pendingShot;
  std::string shotError;
  bool shotTaken = false;
  bool firstFrameShown = false;
  bool devicesOpen = false;  // the sound device and the controllers
  LaunchFrames launch;
  bool programsLeft = true;  // shader programs not built yet
  engine::ui::DrawList coverList;
  Timings timings;
  // A replay playing instead of the player: recorded frames per shown frame, and its pause.
  std::unique_ptr<replay::Player> player;
  engine::AppEvents replayWindowEvents;
  // The record run watched from the menu, with its throw-away data; the game comes back after.
  std::unique_ptr<PreparedReplay> watching;
  bool watchRequested = false;
  WindowedGame* owner = nullptr;
  // "回放 2×" over the HUD while a replay plays; it takes no taps (the recorded ones must land).
  engine::ui::Text* badge = nullptr;
  std::int64_t skipTo = 0;  // frames run unseen first
  float replayClock = 0.0f;  // seconds of recorded frames owed to the display

  class RecordRunViewer final : public replay::Viewer {
   public:
    explicit RecordRunViewer(Impl& impl) : impl_(impl) {}
    [[nodiscard]] bool hasRecordRun() const override { return engine::files::exists(impl_.recordRunFile()); }
    void watchRecordRun() override { impl_.watchRequested = true; }

   private:
    Impl& impl_;
  } viewer{*this};
  int replaySpeed = 1;
  bool replayPaused = false;
  bool replayEnded = false;

  explicit Impl(Options o) : options(std::move(o)) {}

  // Pointer and text events go to the scene's UI event system, in canvas units.
  void bindUi() {
    engine::Scene& scene = application->scene();
    input->setPointerSink([this, &scene](const engine::input::PointerEvent& e) {
      auto* events = engine::ui::EventSystem::current(scene);
      auto* canvas = scene.findComponent<engine::ui::Canvas>();
      if (!events || !canvas) return;
      const glm::ivec2 size = window->drawableSize();
      const glm::vec2 point = canvas->screenToCanvas({e.position.x, static_cast<float>(size.y) - e.position.y});
      switch (e.kind) {
        case engine::input::PointerEvent::Kind::Down: events->pointerDown(point, e.pointerId); break;
        case engine::input::PointerEvent::Kind::Up:
        case engine::input::PointerEvent::Kind::Cancel: events->pointerUp(point, e.pointerId); break;
        case engine::input::PointerEvent::Kind::Move: events->pointerMove(point, e.pointerId); break;
      }
    });
    input->setTextSink([&scene](std::string_view text) {
      if (auto* events = engine::ui::EventSystem::current(scene)) events->textInput(text);
    });
    input->setEditingSink([&scene](std::string_view text, int cursor) {
      if (auto* events = engine::ui::EventSystem::current(scene)) events->textEditing(text, cursor);
    });
  }

  void setScreen() {
    const engine::input::ScreenMapping screen = window->screen();
    pump->setScreen(screen);
    input->setScreen(screen.drawable);
  }

  // The window's keys, then a focused text entry's, before the game's input sees the event.
  void dispatch(const engine::input::Event& event) {
    if (player) {
      // The recording plays the game; the keyboard only runs the playback.
      if (const auto* key = std::get_if<engine::input::KeyEvent>(&event); key && key->down && !key->repeat &&
                                                                           !window->handleFullscreenKey(*key))
        replayKey(key->code);
      return;
    }
    if (const auto* key = std::get_if<engine::input::KeyEvent>(&event)) {
      if (key->down && window->textInputActive() && editText(application->scene(), key->code)) return;
      if (window->handleFullscreenKey(*key)) {
        // F11 is a choice too: the settings screen and the file follow it.
        application->userSettings().setFullscreen(window->fullscreen());
        return;
      }
    }
    input->handle(event);
  }

  // Text input (and the IME) is on only while a text entry has the focus.
  void updateTextInput() {
    auto* events = engine::ui::EventSystem::current(application->scene());
    const bool want = events && events->wantsTextInput();
    if (want == window->textInputActive()) return;
    if (!want) {
      window->stopTextInput();
      return;
    }
    glm::vec2 topLeft, size;
    if (events->textInputArea(topLeft, size)) window->startTextInput(topLeft, size);
    else window->startTextInput();
  }

  // Whether the UI hides the 3D picture entirely (a fader at full cover).
  bool uiCoversScreen(glm::ivec2 size) {
    auto* canvas = application->scene().findComponent<engine::ui::Canvas>();
    if (!canvas || !canvas->enabled() || !canvas->node().activeInHierarchy()) return false;
    if (canvas->screenSize() != size) canvas->setScreenSize(size);
    engine::ui::buildDrawList(*canvas, coverList);
    return engine::ui::coversView(coverList);
  }

  void render() {
    if (application->appEvents().minimised() && !pendingShot) return;
    const auto start = Clock::now();
    if (!firstFrameShown) engine::startup_trace::mark("first frame simulated");
    const glm::ivec2 size = window->drawableSize();
    if (launch.first()) launch.firstFrameCovered(uiCoversScreen(size));
    if (launch.preparing()) {
      // The menu draws every program but, at times, the obstacles' (none in view), so all are
      // compiled first, and the compiler is let go before the draws make their draw-time variants:
      // that is the launch's peak of memory.
      while (shaders->buildNext()) {
      }
      sceneRenderer->buildPrograms();
      shaders->releaseCompiler();
      programsLeft = false;
      engine::startup_trace::mark("second frame: programs built");
    }
    if (!launch.dropsHidden()) sceneRenderer->render(application->scene(), size);
    if (!firstFrameShown) engine::startup_trace::mark("first scene drawn");
    if (launch.second()) engine::startup_trace::mark("second frame: scene drawn");
    const auto uiStart = Clock::now();
    uiRenderer->render(application->scene(), size, launch.dropsHidden());
    if (!firstFrameShown) engine::startup_trace::mark("first ui drawn");
    if (launch.second()) engine::startup_trace::mark("second frame: ui drawn");
    timings.drawUi = secondsSince(uiStart);
    if (pendingShot) {
      // Read before the swap: the back buffer is undefined after it.
      const auto image = engine::render::gl::readFramebuffer(size);
      shotError.clear();
      shotTaken = engine::render::gl::writePng(*pendingShot, image, shotError);
      pendingShot.reset();
    }
    timings.draw = secondsSince(start);
  }

  void replayKey(int code) {
    switch (code) {
      case '1': replaySpeed = 1; break;
      case '2': replaySpeed = 2; break;
      case '4': replaySpeed = 4; break;
      case engine::keys::kSpace: replayPaused = !replayPaused; break;
      case engine::keys::kEscape:
        if (watching) replayEnded = true;  // back to the game
        return;
      default: return;
    }
    engine::log::info("replay: {}×{}", replaySpeed, replayPaused ? ", paused" : "");
    updateBadge();
  }

  void addBadge() {
    engine::Scene& scene = application->scene();
    engine::Node* canvas = scene.findNode("Canvas");
    if (!canvas) return;
    engine::Node* n = scene::ui::placed(scene, canvas, "ReplayBadge", {0.5f, 1.0f}, {360.0f, 56.0f}, {0.0f, -150.0f});
    badge = scene::ui::label(scene, n, "Text", "", 34, scene::ui::palette::kGold);
    badge->raycastTarget = false;
    updateBadge();
  }

  void updateBadge() {
    if (!badge) return;
    if (replayEnded) badge->setText("回放结束");
    else if (replayPaused) badge->setText(fmt::format("回放 {}× · 暂停", replaySpeed));
    else badge->setText(fmt::format("回放 {}×", replaySpeed));
  }

  // The replay's next frames (none while paused or once it has ended), drawn once.
  // The replay's frames due in `realSeconds` at its speed (none while paused or once it has
  // ended), drawn once. Paced by the recorded frame times, so it plays at the speed it was played
  // whatever this display's rate.
  void replayFrames(float realSeconds) {
    engine::Scene& scene = application->scene();
    auto draw = std::move(scene.onRender);
    scene.onRender = nullptr;
    // The record run, not the menus and runs of its session before it: up to its start unseen,
    // in slices that keep the window answering.
    const bool skipping = player->frame() < skipTo;
    if (!replayPaused) replayClock += skipping ? 0.0f : realSeconds * static_cast<float>(replaySpeed);
    const int most = skipping ? static_cast<int>(std::min<std::int64_t>(skipTo - player->frame(), 2000)) : 8 * replaySpeed;
    for (int i = 0; i < most && !replayPaused && !replayEnded && (skipping || replayClock > 0.0f); ++i) {
      float dt = 0.0f;
      if (!player->next(dt)) {
        replayEnded = true;
        engine::log::info("replay: the end, frame {}{}", player->frame(),
                          watching ? "; back to the game" : " (close the window to leave)");
        updateBadge();
        break;
      }
      scene.frame(dt);
      if (!skipping) replayClock -= dt;
    }
    // A display too slow to keep up plays slower rather than ever further behind.
    replayClock = std::min(replayClock, 0.1f);
    scene.onRender = std::move(draw);
    render();
  }

  [[nodiscard]] std::filesystem::path recordRunFile() const {
    return (options.dataDir.empty() ? engine::defaultDataDir() : options.dataDir) / "best.replay";
  }

  // Wires a new application to the window: input, events, UI sinks, drawing, frame driver and the
  // window's console commands. The previous one must be gone (the game's singletons are one each).
  void attach(std::unique_ptr<Application> app, bool replaying) {
    application = std::move(app);
    Application& a = *application;
    // At launch the controllers start once the scene has been drawn; later attachments open them at once.
    input = std::make_unique<engine::input::InputDevices>(a.scene().input(), devicesOpen);
    // A replay's focus changes are its own: the live window's must not pause it.
    pump = std::make_unique<engine::window::EventPump>(replaying ? replayWindowEvents : a.appEvents());
    setScreen();
    bindUi();
    engine::window::Window* w = window.get();
    // Not on the first call, which comes at once: the window opened as the flags and the file say.
    a.userSettings().addListener([w, opened = false](const engine::PlayerChoices& c) mutable {
      if (opened && c.fullscreen != w->fullscreen()) w->setFullscreen(c.fullscreen);
      opened = true;
    });
    a.scene().onRender = [this] { render(); };
    a.setFrameDriver([this] { return frame(); });
    a.scene().provide<replay::Viewer>(&viewer);
    WindowedGame* g = owner;
    a.console().addCommand("screenshot", [g](std::string_view args) -> Console::Json {
      std::string_view rest = args;
      if (rest.empty()) return {{"error", "usage: screenshot FILE"}};
      std::string failure;
      if (!g->screenshot(std::filesystem::path(std::string(rest)), failure)) return {{"error", failure}};
      return {{"ok", true}};
    });
  }

  void detach() {
    badge = nullptr;
    player.reset();
    pump.reset();
    input.reset();
    application.reset();
    replayPaused = replayEnded = false;
    replaySpeed = 1;
    skipTo = 0;
    replayClock = 0.0f;
  }

  // Between frames, never inside one: the record run starts playing, or the watched one ended.
  void switchIfAsked() {
    if (watchRequested && !player) {
      watchRequested = false;
      Options o = options;
      o.replayFile = recordRunFile();
      std::string error;
      auto prepared = prepareReplay(o, error);
      if (!prepared) {
        engine::log::warn("the record run cannot be watched: {}", error);
        return;
      }
      detach();
      attach(std::make_unique<Application>(*prepared->options), true);
      player = std::make_unique<replay::Player>(application->scene(), std::move(prepared->file));
      watching = std::move(prepared);
      skipTo = player->lastRunLeadIn();
      addBadge();
      engine::log::info("watching the record run; Escape goes back");
    } else if (watching && replayEnded) {
      detach();
      watching.reset();
      attach(std::make_unique<Application>(options), false);
    }
    watchRequested = false;
  }

  // What the launch puts off until its first frames have shown the window and drawn the scene,
  // and the start of game time after the frame that prepares the scene.
  void afterSwap() {
    // The first frame that drew the menu's scene, not just the start cover over it: the launch
    // benchmark reports both.
    if (launch.first() ? !launch.dropsHidden() : launch.preparing()) engine::log::info("First full frame drawn");
    if (!firstFrameShown) {
      // The launch benchmark waits for this line.
      firstFrameShown = true;
      engine::startup_trace::mark("first frame drawn");
      engine::log::info("First frame drawn");
    }
    const bool clockStarts = launch.frameDone();
    if (!devicesOpen && launch.over()) {
      // Connecting to a sound server can take a while; the frames that first show the window and
      // the menu's scene do not wait for it (game time has not started before).
      devicesOpen = true;
      application->openAudioDevice();
      input->openDevices();
      engine::startup_trace::mark("sound and controllers open");
    }
    // Without a preparing frame, the programs the first frame did not draw, one after each later
    // frame's swap (the menu's idle time), so they are ready before a run draws them.
    if (programsLeft && launch.over()) {
      programsLeft = shaders->buildNext();
      if (!programsLeft) shaders->releaseCompiler();
    }
    if (clockStarts) {
      engine::startup_trace::mark("scene prepared");
      // Game time starts now, with one ordinary frame: the preparing frame's length is not played.
      pacer.resetClock();
    }
  }

  float frame() {
    const auto result = pump->poll(dispatcher);
    if (result.quit) {
      quit = true;
      application->console().requestQuit();
    }
    if (result.resized) setScreen();
    if (player) {
      const float dt = pacer.beginFrame();
      const auto start = Clock::now();
      replayFrames(dt);
      timings.simulate = secondsSince(start) - timings.draw;
      window->swap();
      afterSwap();
      if (!unpaced) pacer.endFrame();
      return dt;
    }
    input->beginFrame();
    // Whole microseconds: a replay carries them exactly in a couple of bytes per frame.
    const float dt =
        launch.frameTime(static_cast<float>(std::lround(static_cast<double>(pacer.beginFrame()) * 1e6)) * 1e-6f);
    const auto start = Clock::now();
    if (!firstFrameShown) engine::startup_trace::mark("first frame begins");
    application->scene().frame(dt);
    updateTextInput();
    timings.simulate = secondsSince(start) - timings.draw;
    const auto swapStart = Clock::now();
    window->swap();
    timings.swap = secondsSince(swapStart);
    afterSwap();
    if (application->appEvents().minimised()) {
      pacer.idle(0.03f);
    } else if (!unpaced) {
      pacer.endFrame();
    }
    return dt;
  }
};

WindowedGame::WindowedGame(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WindowedGame::~WindowedGame() = default;

std::unique_ptr<WindowedGame> WindowedGame::open(Options options, std::string& error,
                                                 std::vector<std::string>* contentErrors) {
  auto impl = std::make_unique<Impl>(std::move(options));
  const Options& o = impl->options;
  if (!engine::window::Window::displayAvailable(error)) return nullptr;
  // The game is built on a worker while this thread starts SDL's video and the GL, which take most
  // of the launch and need nothing from it. The worker touches no SDL, so the sound device opens
  // here later.
  // (A future of std::async waits for its work when it goes, so every way out joins the worker.)
  struct Built {
    std::vector<std::string> contentErrors;
    std::unique_ptr<Application> application;
  };
  Options first = o;
  first.audioDeviceLater = true;
  auto building = std::async(engine::kBesideLaunch, [first = std::move(first)]() mutable {
    // On a busy machine its time comes from elsewhere rather than from the window's thread.
    engine::giveWayToOtherThreads();
    Built built;
    built.contentErrors = scene::checkGameContent();
    if (!built.contentErrors.empty()) return built;
    built.application = std::make_unique<Application>(std::move(first));
    // Finding and opening the font is fontconfig's slowest part; the first frame's text needs it.
    (void)engine::ui::Font::shared();
    return built;
  });

  const auto configFile = o.configFile.empty() ? engine::defaultConfigFile() : o.configFile;
  const engine::Settings settings = engine::Settings::load(configFile);
  engine::window::WindowConfig config;
  config.width = o.width > 0 ? o.width : settings.window.width;
  config.height = o.height > 0 ? o.height : settings.window.height;
  config.fullscreen = o.fullscreen || settings.window.fullscreen;
  impl->window = engine::window::Window::open(config, error);
  if (!impl->window) return nullptr;
  engine::startup_trace::mark("window open");
  impl->pacer.setLimit(!impl->window->vsyncActive());

  try {
    impl->shaders = std::make_unique<engine::render::gl::ShaderLibrary>(
        impl->window->flavour() == engine::window::GlFlavour::DesktopCore);
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
  engine::startup_trace::mark("shaders built");
  impl->sceneRenderer = std::make_unique<engine::render::gl::SceneRenderer>(*impl->shaders);
  impl->uiRenderer = std::make_unique<engine::render::gl::UiRenderer>(*impl->shaders, impl->sceneRenderer->cache());
  engine::startup_trace::mark("renderers made");
  Built built = building.get();
  engine::startup_trace::mark("game built");
  if (!built.contentErrors.empty()) {
    if (contentErrors) *contentErrors = std::move(built.contentErrors);
    error = "the game's content files have mistakes";
    return nullptr;
  }
  Impl* self = impl.get();
  std::unique_ptr<WindowedGame> game(new WindowedGame(std::move(impl)));
  self->owner = game.get();
  self->attach(std::move(built.application), !self->options.replayFile.empty());
  if (!self->options.frameLimit) game->setUnpaced(true);
  engine::startup_trace::mark("game made");
  return game;
}

float WindowedGame::frame() { return impl_->frame(); }

void WindowedGame::setUnpaced(bool unpaced) {
  impl_->unpaced = unpaced;
  const bool vsync = impl_->window->setVsync(!unpaced);
  impl_->pacer.setLimit(!unpaced && !vsync);
}
bool WindowedGame::quitRequested() const { return impl_->quit || impl_->application->console().quitRequested(); }
Application& WindowedGame::application() { return *impl_->application; }
engine::window::Window& WindowedGame::window() { return *impl_->window; }
const engine::render::gl::FrameStats& WindowedGame::stats() const { return impl_->sceneRenderer->stats(); }
const WindowedGame::Timings& WindowedGame::timings() const { return impl_->timings; }

bool WindowedGame::screenshot(const std::filesystem::path& file, std::string& error) {
  impl_->pendingShot = file;
  impl_->shotTaken = false;
  frame();
  if (impl_->pendingShot) {  // the frame did not draw (no render step ran)
    impl_->pendingShot.reset();
    error = "no frame was drawn";
    return false;
  }
  if (!impl_->shotTaken) error = impl_->shotError;
  return impl_->shotTaken;
}

int WindowedGame::run() {
  const Options& o = impl_->options;
  if (o.console) {
    LineReader reader;
    while (!quitRequested()) {
      if (auto line = reader.next()) {
        std::cout << impl_->application->console().execute(*line) << '\n' << std::flush;
        impl_->switchIfAsked();
        continue;
      }
      if (reader.ended()) break;
      frame();
      impl_->switchIfAsked();
    }
    return 0;
  }
  engine::window::setCommandHandler([this](std::string_view line) {
    std::string answer = impl_->application->console().execute(line);
    impl_->switchIfAsked();
    return answer;
  });
  // By value: in the browser the loop outlives this call's stack.
  engine::window::runMainLoop([this, seconds = o.seconds, spent = 0.0]() mutable {
    if (quitRequested() || (seconds >= 0.0 && spent >= seconds)) return false;
    spent += frame();
    impl_->switchIfAsked();
    return true;
  });
  if (!o.screenshot.empty() && !impl_->quit) {
    std::string error;
    if (!screenshot(o.screenshot, error)) {
      engine::log::error("screenshot: {}", error);
      return 1;
    }
    engine::log::info("screenshot written to {}", o.screenshot.string());
  }
  return 0;
}

void WindowedGame::playReplay(replay::ReplayFile file) {
  impl_->player = std::make_unique<replay::Player>(impl_->application->scene(), std::move(file));
  impl_->addBadge();
  engine::log::info("replay: {} frames; keys 1, 2 and 4 set the speed, Space pauses", impl_->player->frames());
}

int runWindowed(Options options) {
  std::string error;
  std::unique_ptr<PreparedReplay> replay;
  if (!options.replayFile.empty()) {
    replay = prepareReplay(options, error);
    if (!replay) {
      std::fprintf(stderr, "kestrune: %s\n", error.c_str());
      return 2;
    }
    options = *replay->options;
  }
  std::vector<std::string> contentErrors;
  auto game = WindowedGame::open(std::move(options), error, &contentErrors);
  if (!contentErrors.empty()) return reportContentErrors(contentErrors);
  if (!game) {
    std::fprintf(stderr, "kestrune: cannot open a window (%s); to play without a display run: kestrune --headless\n",
                 error.c_str());
    return 2;
  }
  if (replay) game->playReplay(std::move(replay->file));
  return game->run();
}

}  // namespace app
