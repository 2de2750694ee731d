/*
 * Function statics hold one camera for one scene at a time, so calls that alternate between scenes
 * search on every call, and a null result is looked up again next time.
 */
#include "tunnel/main_camera.h"

#include "platform/core/object.h"
#include "platform/render/camera.h"

namespace Varnel::Kestrune {

engine::render::Camera* mainCamera(engine::Scene& scene) {
  static engine::Scene* cachedScene = nullptr;
  static engine::Handle<engine::render::Camera> cached;
  engine::render::Camera* camera = cached.get();
  if (cachedScene != &scene || !camera || !camera->isActiveAndEnabled()) {
    camera = engine::render::Camera::main(scene);
    cached = camera;
    cachedScene = &scene;
  }
  return camera;
}

}  // namespace Varnel::Kestrune
