#pragma once
namespace engine {
class Scene;
}

namespace scene {

// The "SoundManager" object with the game's synthesised clips.
void buildSoundContent(engine::Scene& scene);

}  // namespace scene
