/*
 * Applies one inside-or-outside choice to the camera's look-ahead and the player when the
 * component wakes, skipping whichever is absent.
 */
#include "tunnel/switch_inside_outside.h"

#include "facade/game_facade.h"
#include "platform/core/node.h"
#include "platform/render/camera.h"
#include "tunnel/camera_look_ahead.h"
#include "tunnel/main_camera.h"
#include "tunnel/player_control.h"

namespace Varnel::Kestrune {

void SwitchInsideOutside::Awake() {
  if (auto* camera = mainCamera(scene()))
    if (auto* lookAhead = camera->node().getComponent<CameraLookAhead>()) lookAhead->insideTunnel = insideTunnel;
  PlayerControl* player = GameFacade::Player();
  if (!player) return;
  // With a radius of 8 the ball sits at y = -8 inside, y = 8 outside.
  player->node().setLocalPosition(glm::vec3(0.0f, insideTunnel ? -playerRadius : playerRadius, 0.0f));
  player->insideTunnel = insideTunnel;
}

}  // namespace Varnel::Kestrune
