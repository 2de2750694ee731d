#pragma once
// Builds the game's scene content, as a level editor's saved scene would.
namespace engine {
class Scene;
}

namespace scene {

void buildGameScene(engine::Scene& scene);

}  // namespace scene
