#include "scene/game_scene.h"

#include "platform/core/scene.h"
#include "scene/sound_content.h"
#include "scene/tunnel_content.h"
#include "scene/online_content.h"
#include "scene/game_content.h"
#include "scene/ui_content.h"
#include "scene/shop_content.h"
#include "platform/core/node.h"

namespace scene {

std::vector<std::string> checkGameContent() {
  UiScreenClasses screens;
  addShopScreenClasses(screens);
  return loadUiFiles(screens).errors;
}

void buildGameScene(engine::Scene& scene) {
  // The game's objects are added here as their subsystems land.
  scene.createNode("Scene");
  buildSoundContent(scene);
  buildGameContent(scene);
  UiScreenClasses screens;
  addShopScreenClasses(screens);
  buildUiContent(scene, screens);
  buildTunnelContent(scene);
  buildOnlineContent(scene);
  buildShopContent(scene);
}

}  // namespace scene
