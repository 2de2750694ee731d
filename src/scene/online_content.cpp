#include "scene/online_content.h"

#include "online/users.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"

namespace scene {

void buildOnlineContent(engine::Scene& scene) {
  // The host addresses its user report to this object by name.
  scene.createNode("Users")->addComponent<Users>();
}

}  // namespace scene
