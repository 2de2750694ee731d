#include "scene/game_content.h"

#include "game/game_manager.h"
#include "host/markets.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "rules/game_data.h"

namespace scene {

void buildGameContent(engine::Scene& scene) {
  engine::Node* game = scene.createNode("GameManager");
  game->addComponent<Varnel::Kestrune::GameManager>();
  game->addComponent<GameData>();
  game->addComponent<LanguageManager>();
  game->addComponent<Varnel::Language>();

  // The host sends "setMarket" to this object by name.
  scene.createNode("Markets")->addComponent<Markets>();
}

}  // namespace scene
