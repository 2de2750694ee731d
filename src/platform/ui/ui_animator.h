#pragma once
// The UI animation facility: moves a node's local scale or local position, or a UI group's
// opacity, to an end value over a duration, then runs a completion step. Separate from the game's
// tween registry:
// - it runs on real (unscaled) time by default, so controls animate while the game is paused;
// - the start value is read when the animation begins to run (after any delay);
// - a new animation of the same property of the same target replaces the running one (whose
//   completion step never runs), so overlapping presses and releases always end on the newest;
// - stopping a node's animations never runs their completion steps;
// - the default ease is an ease-out (quadratic); linear and others can be chosen.
//
//   auto& anim = UIAnimator::of(scene);
//   anim.scale(node, glm::vec3(1.2f), 0.2f).onComplete([&] { ... });
//   anim.stop(node);
#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace engine {
class Scene;
}

namespace engine::ui {

class UIGroup;
class UIAnimator;

enum class UIEase { Linear, InQuad, OutQuad, InOutQuad, OutBack };

[[nodiscard]] float applyEase(UIEase ease, float t);

// Configures an animation just started; chain the calls in the same frame.
class UIAnimation {
 public:
  UIAnimation(UIAnimator* owner, std::uint64_t id) : owner_(owner), id_(id) {}
  UIAnimation& onComplete(std::function<void()> step);
  UIAnimation& ease(UIEase e);
  UIAnimation& delay(float seconds);
  // Scaled game time instead of real time (stands still while paused).
  UIAnimation& scaledTime(bool scaled = true);
  [[nodiscard]] std::uint64_t id() const { return id_; }

 private:
  UIAnimator* owner_;
  std::uint64_t id_;
};

class UIAnimator : public ComponentOf<UIAnimator> {
 public:
  [[nodiscard]] std::string_view typeName() const override { return "UIAnimator"; }
  [[nodiscard]] int executionOrder() const override { return order::of("UIAnimator"); }

  // The scene's animator; made on an object "UIAnimator" on first use.
  static UIAnimator& of(Scene& scene);

  UIAnimation scale(Node& node, glm::vec3 to, float seconds);
  UIAnimation move(Node& node, glm::vec3 toLocal, float seconds);
  UIAnimation alpha(UIGroup& group, float to, float seconds);
  // Stops every animation of the node (its scale, position and its groups' opacity) without
  // their completion steps.
  void stop(Node& node);
  void stop(std::uint64_t id);
  [[nodiscard]] bool isAnimating(const Node& node) const;
  [[nodiscard]] std::size_t count() const;

  void Update() override;
  // Advances every animation by the given times (the frame step calls it with this frame's).
  void advance(float realDelta, float scaledDelta);

 private:
  friend class UIAnimation;
  enum class Property { Scale, Position, Alpha };
  struct Entry {
    std::uint64_t id = 0;
    Property property{};
    Handle<Node> node;
    Handle<UIGroup> group;
    const Node* nodeKey = nullptr;
    glm::vec3 from{0.0f}, to{0.0f};
    float duration = 0.0f, elapsed = 0.0f, delay = 0.0f;
    UIEase ease = UIEase::OutQuad;
    bool realTime = true;
    bool begun = false;
    bool dead = false;
    std::function<void()> onComplete;
  };
  UIAnimation add(Property p, Node& node, UIGroup* group, glm::vec3 to, float seconds);
  Entry* find(std::uint64_t id);
  [[nodiscard]] glm::vec3 read(const Entry& e) const;
  void write(Entry& e, glm::vec3 v) const;

  std::vector<Entry> entries_;
  std::uint64_t nextId_ = 1;
};

}  // namespace engine::ui
