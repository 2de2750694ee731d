#pragma once
// The UI's pictures, painted in code: the five shop balls, the steering arrows, the crystal, the
// logo's tunnel ring and the pause symbol. Rows run top down. Each is painted once (the painted
// cache keeps it for later starts) and shared by everything that shows it.
#include <memory>
#include <string>
#include <string_view>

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
std::shared_ptr<const engine::render::Texture> gearTexture();

// The pictures by the names the screen files use ("crystal", "ball_swift", "arrow_left", ...);
// null for a name that is none of them.
std::shared_ptr<const engine::render::Texture> textureNamed(std::string_view name);
[[nodiscard]] bool isTextureName(std::string_view name);

}  // namespace scene::ui
