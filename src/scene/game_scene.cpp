#include "scene/game_scene.h"

#include "platform/core/scene.h"

namespace scene {

void buildGameScene(engine::Scene& scene) {
  // The game's objects are added here as their subsystems land.
  scene.createNode("Scene");
}

}  // namespace scene
