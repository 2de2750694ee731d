#pragma once
// The scene's main camera, looked up once and kept while it stays live and enabled: blocks made
// every second ask for it, and a search of the whole scene each time would cost more than the
// block itself.
namespace engine {
class Scene;
}
namespace engine::render {
class Camera;
}

namespace Varnel::Kestrune {

[[nodiscard]] engine::render::Camera* mainCamera(engine::Scene& scene);

}  // namespace Varnel::Kestrune
