/*
 * Brackets a component's step with the two observers and turns an exception from it into a log
 * line.
 */
#pragma once
#include <exception>

#include "platform/core/log.h"

namespace engine {

template <typename F>
void Scene::guarded(Component& c, const char* step, F&& f) {
  if (stepObserver_) stepObserver_(c, step);
  try {
    f();
  } catch (const std::exception& e) {
    log::error("{} on '{}' threw in {}: {}", c.typeName(), c.node().name(), step, e.what());
  } catch (...) {
    log::error("{} on '{}' threw a non-standard exception in {}", c.typeName(), c.node().name(), step);
  }
  // Reached after a throw too, so starts and ends pair up.
  if (stepEndObserver_) stepEndObserver_(c, step);
}

}  // namespace engine
