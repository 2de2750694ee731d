/*
 * Connects a component to its scene, which it reaches through its node. Timed calls and routines
 * are handed on with the component itself as their owner, so these calls need node_ to be set.
 */
#include "platform/core/component.h"

#include "platform/core/node.h"
#include "platform/core/scene.h"

namespace engine {

Component::~Component() = default;

Scene& Component::scene() const { return node_->scene(); }
const Time& Component::time() const { return node_->scene().time(); }

void Component::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // The flag is already stored, so a change made before awakening or under an inactive node is
  // kept; only the step registration is skipped.
  if (!node_ || !alive() || !awoken_ || !node_->activeInHierarchy()) return;
  if (enabled) scene().enableStep(*this);
  else scene().disableStep(*this);
}

bool Component::isActiveAndEnabled() const {
  // node_ is tested before it is followed, so a component without a node gives false.
  return enabled_ && node_ && alive() && node_->activeInHierarchy();
}

void Component::invoke(std::string_view method, float delaySeconds) {
  scene().invoke(*this, method, delaySeconds);
}
void Component::cancelInvoke(std::string_view method) { scene().cancelInvoke(*this, method); }
void Component::cancelInvoke() { scene().cancelInvoke(*this, {}); }
bool Component::isInvoking(std::string_view method) const { return scene().isInvoking(*this, method); }

void Component::startRoutine(Routine routine) { scene().routines().start(*this, std::move(routine), time()); }
void Component::stopAllRoutines() { scene().routines().stopAll(*this); }

const MethodTable& Component::methods() const {
  static const MethodTable empty;
  return empty;
}

}  // namespace engine
