#pragma once
// Engine subsystems stepped by the scene. Apart from scene.h so that a system's header (audio,
// physics, host) does not pull the whole scene into everything that includes it.

namespace engine {

class Scene;

// An engine subsystem stepped by the scene at fixed points of the frame (physics sync, UI
// animation, audio). Systems are owned elsewhere and must outlive their registration.
class System {
 public:
  virtual ~System() = default;
  // At the start of a frame, before the main-thread queue is drained.
  virtual void beforeFrame(Scene&) {}
  virtual void beforeFixedStep(Scene&) {}
  virtual void afterUpdate(Scene&) {}
  virtual void afterLateUpdate(Scene&) {}
};

}  // namespace engine
