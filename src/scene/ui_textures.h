#pragma once
// The UI's pictures, painted in code: the five shop balls, the steering arrows, the crystal, the
// logo's tunnel ring and the pause symbol. Rows run top down. Each is painted once (the painted
// cache keeps it for later starts) and shared by everything that shows it.
#include <memory>
#include <string>

namespace engine::render {
class Texture;
}

namespace scene::ui {

enum class BallLook { Swift, Burst, Flame, Sprite, Phantom };

std::shared_ptr<const engine::render::Texture> ballTexture(BallLook look);
std::shared_ptr<const engine::render::Texture> arrowTexture(bool left);
std::shared_ptr<const engine::render::Texture> crystalTexture();
std::shared_ptr<const engine::render::Texture> logoRingTexture();
std::shared_ptr<const engine::render::Texture> pauseTexture();

}  // namespace scene::ui
