#pragma once
// The game flow's objects: "GameManager" with the game manager, and "Markets", the object the host
// addresses its channel announcement to.
namespace engine {
class Scene;
}

namespace scene {

void buildGameContent(engine::Scene& scene);

}  // namespace scene
