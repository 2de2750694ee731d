#pragma once
// A small tunnel scene for tests: a game manager, a level manager with sections of plain blocks, the
// player on its root and the camera rig, with the physics world and render state as services.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/game_manager.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics_scene/collider_component.h"
#include "platform/physics_scene/physics_scene.h"
#include "platform/render/camera.h"
#include "platform/render/fog_settings.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/shader_globals.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_group.h"
#include "tunnel/camera_look_ahead.h"
#include "tunnel/camera_shake.h"
#include "tunnel/level_block.h"
#include "tunnel/level_manager.h"
#include "tunnel/level_section.h"
#include "tunnel/player_control.h"
#include "ui/info_popup.h"

namespace tunnel_test {

namespace K = Varnel::Kestrune;
namespace R = engine::render;

inline constexpr int kInteractable = 8;
inline constexpr float kFrame = 1.0f / 60.0f;

// A mesh that only has bounds: enough for measuring and streaming.
inline std::shared_ptr<R::Mesh> boundsMesh(float z0, float z1) {
  auto mesh = std::make_shared<R::Mesh>("Block");
  mesh->setBounds(R::Bounds::fromMinMax(glm::vec3(-8.5f, -8.5f, z0), glm::vec3(8.5f, 8.5f, z1)));
  return mesh;
}

class TunnelWorld {
 public:
  // Without `withTunnel` only the services, the game manager and the info popup are made, for the
  // designed level's own content.
  explicit TunnelWorld(bool withTunnel = true) {
    engine::log::init(true);
    scene = std::make_unique<engine::Scene>();
    physics.attach(*scene);
    physics.world().layers().define(kInteractable, "Interactable");
    scene->provide<R::ShaderGlobals>(&globals);
    scene->provide<R::FogSettings>(&fog);
    game = scene->createNode("GameManager")->addComponent<K::GameManager>();
    engine::Node* popupNode = scene->createNode("InfoPopup");
    popup = popupNode->addComponent<K::InfoPopup>();
    scene->createNode("Text", popupNode)->addComponent<engine::ui::Text>();
    fader = scene->createNode("ScreenFade")->addComponent<engine::ui::UIGroup>();
    if (!withTunnel) return;
    levelNode = scene->createNode("Level");
    level = levelNode->addComponent<K::LevelManager>();
    templates = scene->createNode("Templates");
    templates->setActive(false);
    root = scene->createNode("PlayerRoot");
    playerNode = scene->createNode("Player", root);
    playerNode->setLocalPosition(glm::vec3(0.0f, -8.0f, 0.0f));
    player = playerNode->addComponent<K::PlayerControl>();
    engine::Node* rig = scene->createNode("CameraRig", playerNode);
    rig->setLocalPosition(glm::vec3(0.0f, 3.5f, -7.0f));
    camera = scene->createNode("MainCamera", rig);
    camera->addComponent<R::Camera>();
    lookAhead = camera->addComponent<K::CameraLookAhead>();
    shake = camera->addComponent<K::CameraShake>();
  }

  // The message the info popup shows, or empty.
  [[nodiscard]] std::string shownMessage() const { return popup->IsShowing() ? popup->Message() : std::string(); }
  ~TunnelWorld() { scene.reset(); }

  // A block template of `length` metres under the inactive template holder.
  K::LevelBlock* block(const std::string& name, float length = 50.0f) {
    engine::Node* n = scene->createNode(name, templates);
    n->addComponent<R::MeshRenderer>(boundsMesh(0.0f, length), std::make_shared<R::Material>());
    return n->addComponent<K::LevelBlock>();
  }

  K::LevelSection* section(const std::string& name, float length, std::vector<K::LevelBlock*> blocks,
                           K::LevelBlock* first = nullptr, K::LevelBlock* last = nullptr) {
    auto* s = scene->createNode(name, levelNode)->addComponent<K::LevelSection>();
    s->sectionLength = length;
    s->blocks = std::move(blocks);
    s->firstBlock = first;
    s->lastBlock = last;
    return s;
  }

  // Starts the scene and runs the first frame (scene start: sections are prepared).
  void start() {
    scene->start();
    scene->frame(0.0f);
  }
  void frame(float dt = kFrame) { scene->frame(dt); }
  void frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) frame(dt);
  }
  void play() {
    player->Reset();
    level->StartGame();
    game->EnterPlayingBare();
  }
  // A menu section and a run section of one plain block each, started, the run playing bare.
  void startBareRun() {
    section("Menu", 1, {block("M")});
    section("Run", 1, {block("R")});
    start();
    game->EnterPlayingBare();
  }
  // A wall of the tunnel frame straight ahead of the ball, its near face at `z`.
  engine::Node* obstacleAhead(float z) {
    engine::Node* n = scene->createNode("Obstacle");
    n->setLocalPosition(glm::vec3(0.0f, -8.0f, z + 0.5f));
    auto* c = n->addComponent<engine::physics::ColliderComponent>();
    c->frame = engine::physics::ColliderFrame::Tunnel;
    c->addBox(glm::vec3(1.0f, 1.0f, 0.5f));
    physics.sync();
    return n;
  }

  // The index of the section whose ActiveBlocks holds `block`.
  int sectionOf(const K::LevelBlock* block) const {
    for (std::size_t i = 0; i < level->sections.size(); ++i)
      if (block->node().parent() == level->sections[i]->activeBlocks) return static_cast<int>(i);
    return -1;
  }

  engine::physics::PhysicsScene physics;
  R::ShaderGlobals globals;
  R::FogSettings fog;
  std::unique_ptr<engine::Scene> scene;
  K::GameManager* game = nullptr;
  engine::Node* levelNode = nullptr;
  K::LevelManager* level = nullptr;
  engine::Node* templates = nullptr;
  engine::Node* root = nullptr;
  engine::Node* playerNode = nullptr;
  K::PlayerControl* player = nullptr;
  engine::Node* camera = nullptr;
  K::CameraLookAhead* lookAhead = nullptr;
  K::CameraShake* shake = nullptr;
  K::InfoPopup* popup = nullptr;
  engine::ui::UIGroup* fader = nullptr;  // the game manager's screen fader
};

}  // namespace tunnel_test
