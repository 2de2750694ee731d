#pragma once
// Builds the game's scene content, as a level editor's saved scene would.
#include <string>
#include <vector>

namespace engine {
class Scene;
}

namespace scene {

void buildGameScene(engine::Scene& scene);

// The mistakes in the content files a start would stumble on ("FILE: line N: ..."), without
// building anything: the game refuses to start on them.
[[nodiscard]] std::vector<std::string> checkGameContent();

}  // namespace scene
