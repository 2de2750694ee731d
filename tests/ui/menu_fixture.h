#pragma once
// A started scene with a canvas, an event system and a store, stepped in 1/60 s frames, and a
// small builder for screens with the child paths the menu code looks up.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "game/game_manager.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/store/key_value_store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_group.h"
#include "tunnel/level_manager.h"
#include "tunnel/player_control.h"
#include "ui/menu_screen.h"
#include "support/temp_dir.h"

class MenuFixture : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override {
    engine::log::init(true);
    engine::log::clearCaptured();
    dir = freshTestDir("ui");
    scene = std::make_unique<engine::Scene>();
    if (needsStore()) {
      store = engine::KeyValueStore::open(dir / "store.sqlite3");
      scene->provide<engine::KeyValueStore>(store.get());
    }
    canvasNode = scene->createNode("Canvas");
    canvas = engine::ui::addCanvas(*canvasNode);
    events = canvasNode->addComponent<engine::ui::EventSystem>();
  }

  [[nodiscard]] virtual bool needsStore() const { return false; }

  void TearDown() override {
    scene.reset();
    store.reset();
    std::filesystem::remove_all(dir);
  }

  engine::Node* rectNode(const std::string& name, engine::Node* parent) {
    engine::Node* n = scene->createNode(name, parent);
    n->addComponent<engine::ui::RectTransform>()->stretch();
    return n;
  }

  engine::ui::Text* label(const std::string& name, engine::Node* parent) {
    return rectNode(name, parent)->addComponent<engine::ui::Text>();
  }

  // A screen node with a group, optionally a "Panel" child, and the screen component T.
  template <typename T = Varnel::Kestrune::MenuScreen>
  T* screen(const std::string& name, bool withPanel = true) {
    engine::Node* n = rectNode(name, canvasNode);
    n->addComponent<engine::ui::UIGroup>();
    if (withPanel) rectNode("Panel", n)->addComponent<engine::ui::Image>();
    return n->addComponent<T>();
  }

  // The game manager with a level manager and a player, for the parts that read them.
  void addGameObjects() {
    engine::Node* level = scene->createNode("LevelManager");
    levelManager = level->addComponent<Varnel::Kestrune::LevelManager>();
    engine::Node* root = scene->createNode("PlayerRoot");
    player = scene->createNode("Player", root)->addComponent<Varnel::Kestrune::PlayerControl>();
    scene->createNode("GameManager")->addComponent<Varnel::Kestrune::GameManager>();
  }

  void start() {
    scene->start();
    // The tests set the run's distance themselves: no idle scrolling.
    if (levelManager) levelManager->setEnabled(false);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) scene->frame(kFrame);
  }
  void seconds(float s) { frames(static_cast<int>(std::lround(s / kFrame))); }

  std::filesystem::path dir;
  std::unique_ptr<engine::KeyValueStore> store;
  std::unique_ptr<engine::Scene> scene;
  engine::Node* canvasNode = nullptr;
  engine::ui::Canvas* canvas = nullptr;
  engine::ui::EventSystem* events = nullptr;
  Varnel::Kestrune::LevelManager* levelManager = nullptr;
  Varnel::Kestrune::PlayerControl* player = nullptr;
};
