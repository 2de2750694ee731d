#pragma once
// Tweens that reach their target through an engine::Handle, so a target destroyed while the tween
// runs is skipped instead of written to.
#include <glm/vec3.hpp>

#include "platform/core/node.h"
#include "platform/core/object.h"
#include "tween/simple_tweener.h"

namespace Varnel::SimpleTween {

// A float member of a component, such as a group's opacity. A destroyed target reads 0.
template <typename C>
TweenPtr TweenFloatField(engine::Scene& scene, engine::Handle<C> target, float C::*field, float end,
                         float duration) {
  return SimpleTweener::AddTween<float>(
      scene, [target, field] { return target ? (*target).*field : 0.0f; },
      [target, field](float v) {
        if (target) (*target).*field = v;
      },
      end, duration);
}

// A node's local scale. A destroyed node reads unit scale.
inline TweenPtr TweenLocalScale(engine::Scene& scene, engine::Node& node, glm::vec3 end, float duration) {
  engine::Handle<engine::Node> n(&node);
  return SimpleTweener::AddTween<glm::vec3>(
      scene, [n] { return n ? n->localScale() : glm::vec3(1.0f); },
      [n](glm::vec3 v) {
        if (n) n->setLocalScale(v);
      },
      end, duration);
}

}  // namespace Varnel::SimpleTween
