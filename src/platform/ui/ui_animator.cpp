/*
 * Moves node scales, positions and group alphas towards targets over time. Starting an animation
 * adds an entry and returns a small handle holding its id; Update then advances the entries with
 * real or scaled time. Entries are ended by marking them dead and are erased only at the end of
 * advance, so completion steps may start or stop animations while the loop runs.
 */
#include "platform/ui/ui_animator.h"

#include <algorithm>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/ui_group.h"

namespace engine::ui {

float applyEase(UIEase ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case UIEase::Linear: return t;
    case UIEase::InQuad: return t * t;
    case UIEase::OutQuad: return 1.0f - (1.0f - t) * (1.0f - t);
    case UIEase::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case UIEase::OutBack: {
      const float u = t - 1.0f;
      // Overshoots before settling: t = 0.5 gives about 1.088, while 0 and 1 still give 0 and 1.
      return 1.0f + u * u * (2.70158f * u + 1.70158f);
    }
  }
  return t;
}

UIAnimation& UIAnimation::onComplete(std::function<void()> step) {
  // The entry is looked up by id each time, since the list may move its entries. Once the
  // animation has ended or been stopped, the call does nothing.
  if (auto* e = owner_->find(id_)) e->onComplete = std::move(step);
  return *this;
}
UIAnimation& UIAnimation::ease(UIEase ease) {
  if (auto* e = owner_->find(id_)) e->ease = ease;
  return *this;
}
UIAnimation& UIAnimation::delay(float seconds) {
  if (auto* e = owner_->find(id_)) e->delay = seconds;
  return *this;
}
UIAnimation& UIAnimation::scaledTime(bool scaled) {
  if (auto* e = owner_->find(id_)) e->realTime = !scaled;
  return *this;
}

UIAnimator& UIAnimator::of(Scene& scene) {
  if (auto* a = scene.findComponent<UIAnimator>()) return *a;
  return *scene.createNode("UIAnimator")->addComponent<UIAnimator>();
}

UIAnimation UIAnimator::add(Property p, Node& node, UIGroup* group, glm::vec3 to, float seconds) {
  // A new animation replaces a running one of the same property on the same node, whose completion
  // step then never runs. Different properties run side by side.
  for (auto& e : entries_)
    if (!e.dead && e.nodeKey == &node && e.property == p) e.dead = true;
  Entry e;
  e.id = nextId_++;
  e.property = p;
  e.node = Handle<Node>(&node);
  e.group = Handle<UIGroup>(group);
  // Used only for comparing; the node itself is reached through the handle, which can be tested
  // for a node that is gone.
  e.nodeKey = &node;
  e.to = to;
  e.duration = std::max(seconds, 0.0f);
  entries_.push_back(std::move(e));
  return {this, entries_.back().id};
}

UIAnimation UIAnimator::scale(Node& node, glm::vec3 to, float seconds) {
  return add(Property::Scale, node, nullptr, to, seconds);
}
UIAnimation UIAnimator::move(Node& node, glm::vec3 toLocal, float seconds) {
  return add(Property::Position, node, nullptr, toLocal, seconds);
}
UIAnimation UIAnimator::alpha(UIGroup& group, float to, float seconds) {
  return add(Property::Alpha, group.node(), &group, glm::vec3(to), seconds);
}

void UIAnimator::stop(Node& node) {
  // The values stay where they are and no completion step runs.
  for (auto& e : entries_)
    if (e.nodeKey == &node) e.dead = true;
}

void UIAnimator::stop(std::uint64_t id) {
  if (auto* e = find(id)) e->dead = true;
}

bool UIAnimator::isAnimating(const Node& node) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return !e.dead && e.nodeKey == &node; });
}

std::size_t UIAnimator::count() const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.dead; }));
}

UIAnimator::Entry* UIAnimator::find(std::uint64_t id) {
  for (auto& e : entries_)
    if (e.id == id && !e.dead) return &e;
  return nullptr;
}

glm::vec3 UIAnimator::read(const Entry& e) const {
  switch (e.property) {
    case Property::Scale: return e.node->localScale();
    case Property::Position: return e.node->localPosition();
    case Property::Alpha: return glm::vec3(e.group->alpha);
  }
  return glm::vec3(0.0f);
}

void UIAnimator::write(Entry& e, glm::vec3 v) const {
  switch (e.property) {
    case Property::Scale: e.node->setLocalScale(v); break;
    case Property::Position: e.node->setLocalPosition(v); break;
    case Property::Alpha: e.group->alpha = v.x; break;
  }
}

void UIAnimator::Update() { advance(time().unscaledDeltaTime, time().deltaTime); }

void UIAnimator::advance(float realDelta, float scaledDelta) {
  // Animations started by completion steps wait for the next frame; stopped ones are skipped.
  const std::size_t n = entries_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (entries_[i].dead) continue;
    Entry& e = entries_[i];
    // The target is gone, so the animation ends without its completion step.
    if (!e.node || (e.property == Property::Alpha && !e.group)) {
      e.dead = true;
      continue;
    }
    float dt = e.realTime ? realDelta : scaledDelta;
    if (e.delay > 0.0f) {
      e.delay -= dt;
      if (e.delay > 0.0f) continue;
      // The part of the frame left after the delay goes to the animation: a delay of 0.05 in a
      // frame of 0.08 leaves 0.03.
      dt = -e.delay;
      e.delay = 0.0f;
    }
    if (!e.begun) {
      e.begun = true;
      // Read once the delay is over, not when the animation was added, so it starts from wherever
      // the value is by then.
      e.from = read(e);
    }
    e.elapsed += dt;
    // A hair of slack so float sums of frame times end on the frame the duration says.
    const bool done = e.elapsed >= e.duration - 1e-4f;
    // A duration of zero is done at once and never reaches the division.
    const float t = done ? 1.0f : e.elapsed / e.duration;
    // The last write uses the target itself, so no rounding remains.
    write(e, done ? e.to : e.from + (e.to - e.from) * applyEase(e.ease, t));
    if (!done) continue;
    // Marked before the step runs, so the step sees this animation as finished and may start
    // another on the same node.
    e.dead = true;
    // Moved out first because the step may add entries and so reallocate the list; e must not be
    // used after it has run.
    auto step = std::move(e.onComplete);
    if (step) scene().guarded(*this, "a UI animation's completion", [&] { step(); });
  }
  std::erase_if(entries_, [](const Entry& e) { return e.dead; });
}

}  // namespace engine::ui
