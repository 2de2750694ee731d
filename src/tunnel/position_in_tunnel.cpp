/*
 * Awake keeps the node's local x and y; Update rebuilds world x and y from them and the level's
 * offset at the node's current z, which it leaves unchanged.
 */
#include "tunnel/position_in_tunnel.h"

#include "facade/game_facade.h"
#include "platform/core/node.h"
#include "tunnel/level_manager.h"

namespace Varnel::Kestrune {

void PositionInTunnel::Awake() {
  const glm::vec3 local = node().localPosition();
  startOffset = glm::vec3(local.x, local.y, 0.0f);
}

void PositionInTunnel::Update() {
  const LevelManager* level = GameFacade::LevelManager();
  if (!level) return;
  const float z = node().position().z;
  const glm::vec3 v = startOffset + level->CalcOffset(z) - level->cameraOffset;
  node().setPosition(glm::vec3(v.x, v.y, z));
}

}  // namespace Varnel::Kestrune
