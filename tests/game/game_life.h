#pragma once
// The whole game, headless and in process, with its store in a fresh folder on disk: driven through
// the console as a player or a tool would, and read through the engine where the console is silent.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/application.h"
#include "game/game_manager.h"
#include "platform/core/log.h"
#include "platform/core/platform_info.h"
#include "platform/host/host_emulator.h"
#include "ui/info_popup.h"
#include "support/temp_dir.h"

class GameLife : public ::testing::Test {
 protected:
  using Json = nlohmann::json;
  using GameState = Varnel::Kestrune::GameState;
  static constexpr float kFrame = app::Application::kHeadlessFrameTime;

  void SetUp() override {
    engine::log::init(true);
    engine::log::clearCaptured();
    dir = freshTestDir("game");
  }
  void TearDown() override {
    app.reset();
    engine::setPlatform({});
    std::filesystem::remove_all(dir);
  }

  // Starts the game with `config` as its settings file and `platform` as --platform.
  void open(const std::string& config = "", const std::string& platform = "") {
    std::ofstream(dir / "config.toml") << config;
    app::Options o = options();
    o.platform = platform;
    app = std::make_unique<app::Application>(o);
  }
  // What open() starts the game with: headless, the fresh folder's data and settings, seed 7.
  [[nodiscard]] app::Options options() const {
    app::Options o;
    o.headless = true;
    o.console = true;
    o.dataDir = dir;
    o.configFile = dir / "config.toml";
    o.seed = 7;
    o.seedGiven = true;
    return o;
  }
  void close() { app.reset(); }

  Json run(const std::string& line) { return Json::parse(app->console().execute(line)); }
  Json snapshot() { return run("snapshot"); }
  void frames(int n) { app->runFrames(n); }
  void seconds(float s) { app->runSeconds(s); }
  [[nodiscard]] GameState state() const { return Varnel::Kestrune::GameManager::CurrentState(); }
  [[nodiscard]] Varnel::Kestrune::GameManager& game() const { return *Varnel::Kestrune::GameManager::instance; }
  [[nodiscard]] engine::host::HostEmulator& host() { return app->gameHost().emulator(); }
  [[nodiscard]] engine::KeyValueStore& store() { return app->store(); }
  [[nodiscard]] std::string currentScreen() {
    const Json s = snapshot()["currentScreen"];
    return s.is_null() ? std::string() : s.get<std::string>();
  }
  // Whether the named screen is up (shown directly or through the menu system).
  [[nodiscard]] bool screenUp(const std::string& name) {
    const Json s = snapshot();
    for (const auto& sc : s["screens"])
      if (sc["name"] == name) return sc["active"].get<bool>();
    return false;
  }
  [[nodiscard]] Varnel::Kestrune::InfoPopup& popup() {
    return *app->scene().findComponent<Varnel::Kestrune::InfoPopup>(true);
  }
  [[nodiscard]] std::vector<std::string> hostMethods() {
    std::vector<std::string> out;
    for (const auto& c : host().calls()) out.push_back(c.method);
    return out;
  }
  [[nodiscard]] long count(const std::string& method) {
    const auto m = hostMethods();
    return std::count(m.begin(), m.end(), method);
  }

  void click(const std::string& path) {
    const Json answer = run("click " + path);
    ASSERT_EQ(answer.value("target", std::string()), path) << answer.dump();
  }
  // From the main menu (or the run-over screen) into a run, once the menus have settled.
  void startRun(const std::string& button = "MainMenu/Panel/StartButton") {
    seconds(1.2f);
    click(button);
    for (int i = 0; i < 120 && state() != GameState::Playing; ++i) frames(1);
    ASSERT_EQ(state(), GameState::Playing);
  }
  // Runs straight ahead until the ball hits something; returns the frames it took.
  int runUntilCrash() {
    run("axis 0");
    for (int i = 0; i < 60 * 120; ++i) {
      if (state() == GameState::Dead) return i;
      frames(1);
    }
    ADD_FAILURE() << "no crash within two minutes of running straight";
    return -1;
  }
  // A crash and the continue screen it leads to.
  void crashToContinueScreen() {
    ASSERT_GE(runUntilCrash(), 0);
    seconds(1.6f);
    ASSERT_EQ(currentScreen(), "ContinueMenu");
  }
  // A whole run from the menus to the run-over screen.
  void finishRun(const std::string& startButton) {
    startRun(startButton);
    crashToContinueScreen();
    click("ContinueMenu/Panel/GiveUpButton");
    seconds(1.2f);
    ASSERT_EQ(currentScreen(), "RestartMenu");
  }

  std::filesystem::path dir;
  std::unique_ptr<app::Application> app;
};
