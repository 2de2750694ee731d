#pragma once
namespace engine {
class Scene;
}

namespace scene {

// The "Users" object, target of the host's user report.
void buildOnlineContent(engine::Scene& scene);

}  // namespace scene
