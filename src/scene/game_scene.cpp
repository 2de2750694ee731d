/*
 * Fills the scene by running the content builders in a fixed order, with startup trace marks
 * between the stages, and offers a dry check that loads the UI files and returns their errors.
 */
#include "scene/game_scene.h"

#include "platform/core/scene.h"
#include "scene/sound_content.h"
#include "scene/tunnel_content.h"
#include "scene/online_content.h"
#include "scene/game_content.h"
#include "scene/ui_content.h"
#include "scene/shop_content.h"
#include "platform/core/node.h"
#include "platform/core/startup_trace.h"

namespace scene {

std::vector<std::string> checkGameContent() {
  UiScreenClasses screens;
  // Registered before loading, as buildGameScene does, so the check sees the same shop screens as
  // a real start.
  addShopScreenClasses(screens);
  return loadUiFiles(screens).errors;
}

void buildGameScene(engine::Scene& scene) {
  // The game's objects are added here as their subsystems land.
  scene.createNode("Scene");
  buildSoundContent(scene);
  engine::startup_trace::mark("sound content");
  buildGameContent(scene);
  engine::startup_trace::mark("game content");
  UiScreenClasses screens;
  addShopScreenClasses(screens);
  buildUiContent(scene, screens);
  engine::startup_trace::mark("ui content");
  buildTunnelContent(scene);
  engine::startup_trace::mark("tunnel content");
  // No mark follows this builder, so the next one, "shop content", covers both.
  buildOnlineContent(scene);
  buildShopContent(scene);
  engine::startup_trace::mark("shop content");
}

}  // namespace scene
