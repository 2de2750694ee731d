/*
 * Implements the scene tree: a node owns its children and components, and world transforms are
 * worked out from local ones through the parents. Activity changes in two stages:
 * refreshActiveInHierarchy settles the flags of the subtree, then propagateActivation runs the
 * component steps. World matrices below the root's direct children are cached against an epoch
 * shared through the scene. The root's own transform is left out of world values, so its direct
 * children use their local values as they are.
 */
#include "platform/core/node.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

#include "platform/core/component.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace engine {
namespace {

float wrapDegrees(float d) {
  // fmod keeps the sign of its input: 725 gives 5, while -90 stays -90 and needs the 360 added to
  // become 270.
  d = std::fmod(d, 360.0f);
  if (d < 0.0f) d += 360.0f;
  // Values a hair below 360 read as 0, as a designer expects.
  if (d >= 359.9999f) d = 0.0f;
  d += 0.0f;  // no negative zero
  return d;
}

// Rotations apply about z, then x, then y.
glm::quat fromEuler(const glm::vec3& degrees) {
  const glm::vec3 r = glm::radians(degrees);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  return qy * qx * qz;
}

// Undoes fromEuler by reading the angles off the rotation matrix. With the order z, x, y, the
// element m12 is minus the sine of x, and the pairs given to atan2 share a factor of cos x, which
// cancels out.
glm::vec3 toEuler(const glm::quat& q) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));  // m[column][row]
  const float m12 = m[2][1];
  float x, y, z;
  if (std::abs(m12) < 0.9999f) {
    x = std::asin(-m12);
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // With x at about 90 degrees either way, cos x is nearly zero and y and z turn about the same
    // axis. Only their combined turn can be recovered, so z is set to 0 and y takes all of it.
    x = m12 < 0.0f ? glm::half_pi<float>() : -glm::half_pi<float>();
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  return {wrapDegrees(glm::degrees(x)), wrapDegrees(glm::degrees(y)), wrapDegrees(glm::degrees(z))};
}

}  // namespace

Node::Node(Scene& scene, std::string name)
    : scene_(&scene), transformEpoch_(&scene.transformEpoch_), name_(shareName(std::move(name))) {}
Node::Node(Scene& scene, SharedName name)
    : scene_(&scene), transformEpoch_(&scene.transformEpoch_), name_(std::move(name)) {}

Node::~Node() {
  // Children first, then our components, so a component never outlives its node's subtree.
  children_.clear();
  components_.clear();
}

void Node::refreshActiveInHierarchy() {
  // A node outside the scene's tree (a copy being made) is inactive.
  const bool inTree = parent_ ? parent_->activeInHierarchy_ : this == &scene_->root();
  const bool now = active_ && !pendingDestroy_ && inTree;
  if (now == activeInHierarchy_) return;  // so is every descendant's
  activeInHierarchy_ = now;
  for (auto& ch : children_) ch->refreshActiveInHierarchy();
}

void Node::setActive(bool active) {
  if (active == active_) return;
  const bool was = activeInHierarchy_;
  active_ = active;
  // The whole subtree's flags are settled before any step runs, so a step that asks about another
  // node in it sees the new state.
  refreshActiveInHierarchy();
  if (was != activeInHierarchy_) propagateActivation(activeInHierarchy_);
}

void Node::propagateActivation(bool nowActive) {
  // Until the scene has started, a change of activity only sets flags.
  if (!scene_->started()) return;
  // Walk a snapshot, as steps may add components or children. The snapshots stack up on the
  // scene's reused lists (by index: nested calls may grow them), so showing a screen or picking
  // up a crystal does not allocate.
  auto& comps = scene_->activationComponents_;
  const std::size_t firstComponent = comps.size();
  for (auto& c : components_) comps.push_back(c.get());
  const std::size_t endComponent = comps.size();
  for (std::size_t i = firstComponent; i < endComponent; ++i) {
    Component* c = comps[i];
    if (!c->alive()) continue;
    if (nowActive) {
      if (!activeInHierarchy()) {  // a step deactivated us again
        // Each way out cuts the shared list back to its length on entry; otherwise old pointers
        // would pile up in it.
        comps.resize(firstComponent);
        return;
      }
      scene_->awaken(*c);
      // Read after awaken, so a component switched off during that call is not enabled.
      if (c->enabled_) scene_->enableStep(*c);
    } else {
      scene_->disableStep(*c);
    }
  }
  comps.resize(firstComponent);
  auto& kids = scene_->activationNodes_;
  const std::size_t firstKid = kids.size();
  for (auto& ch : children_) kids.push_back(ch.get());
  const std::size_t endKid = kids.size();
  for (std::size_t i = firstKid; i < endKid; ++i) {
    Node* ch = kids[i];
    // An earlier step may have moved, switched off or destroyed this child since the snapshot. A
    // child whose own flag is off is inactive whatever its parent does, so its subtree has nothing
    // to run.
    if (ch->active_ && ch->alive() && ch->parent_ == this) ch->propagateActivation(nowActive);
  }
  kids.resize(firstKid);
}

Node* Node::addChild(std::string name) { return scene_->createNode(std::move(name), this); }

void Node::setParent(Node* newParent) {
  if (!newParent) newParent = &scene_->root();
  // Placing a node under itself or a descendant would form a loop cut off from the root, so such a
  // call does nothing.
  if (newParent == parent_ || newParent == this || newParent->isDescendantOf(this)) return;
  const bool was = activeInHierarchy();
  std::unique_ptr<Node> self;
  if (parent_) {
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == this; });
    // Ownership is taken out before the erase, which would otherwise destroy this node. The local
    // transform is kept, so the world placement follows the new parent.
    self = std::move(*it);
    siblings.erase(it);
  } else {
    log::error("setParent on a node without an owner");
    return;
  }
  parent_ = newParent;
  moved();
  newParent->children_.push_back(std::move(self));
  refreshActiveInHierarchy();
  const bool now = activeInHierarchy();
  if (was != now) propagateActivation(now);
}

std::size_t Node::siblingIndex() const {
  if (!parent_) return 0;
  const auto& s = parent_->children_;
  return static_cast<std::size_t>(
      std::find_if(s.begin(), s.end(), [&](const auto& p) { return p.get() == this; }) - s.begin());
}

void Node::setSiblingIndex(std::size_t index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  const std::size_t from = siblingIndex();
  // The index is limited to the last place and counts positions after the node is taken out: in A,
  // B, C, D, moving A to 2 gives B, C, A, D.
  index = std::min(index, s.size() - 1);
  auto owned = std::move(s[from]);
  s.erase(s.begin() + static_cast<std::ptrdiff_t>(from));
  s.insert(s.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
}

// Follows one name per level and skips empty parts, so "a//b/" finds the same node as "a/b", and
// an empty path gives this node. Among siblings of the same name the first one not pending
// destruction is taken, and a later one is not tried if the rest of the path fails.
Node* Node::find(std::string_view path) const {
  const Node* current = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty()) continue;
    const Node* next = nullptr;
    for (const auto& c : current->children_)
      if (*c->name_ == part && !c->pendingDestroy_) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    current = next;
  }
  return const_cast<Node*>(current);
}

// Searches depth first, testing a node before its children, so the result is the first match in
// tree order and not necessarily the shallowest.
Node* Node::findInDescendants(std::string_view name) {
  if (*name_ == name && !pendingDestroy_) return this;
  for (auto& c : children_)
    if (Node* n = c->findInDescendants(name)) return n;
  return nullptr;
}

std::string Node::path() const {
  if (!parent_ || this == &scene_->root()) return *name_;
  if (parent_ == &scene_->root()) return *name_;
  return parent_->path() + "/" + *name_;
}

bool Node::isDescendantOf(const Node* ancestor) const {
  for (const Node* n = parent_; n; n = n->parent_)
    if (n == ancestor) return true;
  return false;
}

glm::vec3 Node::localEulerAngles() const { return toEuler(localRotation_); }
void Node::setLocalEulerAngles(const glm::vec3& degrees) {
  localRotation_ = fromEuler(degrees);
  moved();
}

glm::mat4 Node::localMatrix() const {
  // translate × rotate × scale written out: the rotation's columns scaled, the position last. The
  // same values as the three products (they only add zeros), at a fraction of their cost; every
  // world position and every particle spawned in world space comes through here.
  const glm::mat3 r = glm::mat3_cast(localRotation_);
  return {glm::vec4(r[0] * localScale_.x, 0.0f), glm::vec4(r[1] * localScale_.y, 0.0f),
          glm::vec4(r[2] * localScale_.z, 0.0f), glm::vec4(localPosition_, 1.0f)};
}

glm::mat4 Node::localToWorld() const {
  if (!parent_ || parent_ == &scene_->root()) return localMatrix();
  // A changed epoch makes the cached matrix stale. It is rebuilt on the next read, after the
  // parent has refreshed its own in the same way, so repeated reads within one epoch cost no
  // products.
  if (worldEpoch_ != *transformEpoch_) {
    world_ = parent_->localToWorld() * localMatrix();
    worldEpoch_ = *transformEpoch_;
  }
  return world_;
}

glm::vec3 Node::position() const {
  if (!parent_ || parent_ == &scene_->root()) return localPosition_;
  // A node's own rotation and scale do not affect where its origin lies, so the parent's matrix is
  // enough.
  return glm::vec3(parent_->localToWorld() * glm::vec4(localPosition_, 1.0f));
}

void Node::setPosition(const glm::vec3& world) {
  moved();
  if (!parent_ || parent_ == &scene_->root()) {
    localPosition_ = world;
    return;
  }
  // Brings the world point into the parent's space. The parent's matrix must be invertible, so no
  // scale on the way up may be zero.
  localPosition_ = glm::vec3(glm::inverse(parent_->localToWorld()) * glm::vec4(world, 1.0f));
}

glm::quat Node::rotation() const {
  if (!parent_ || parent_ == &scene_->root()) return localRotation_;
  return parent_->rotation() * localRotation_;
}

void Node::setRotation(const glm::quat& world) {
  moved();
  if (!parent_ || parent_ == &scene_->root()) {
    localRotation_ = world;
    return;
  }
  // World rotation is parent times local, so the parent's inverse goes on the left; quaternion
  // products depend on their order.
  localRotation_ = glm::inverse(parent_->rotation()) * world;
}

glm::vec3 Node::eulerAngles() const { return toEuler(rotation()); }
void Node::setEulerAngles(const glm::vec3& degrees) { setRotation(fromEuler(degrees)); }

glm::vec3 Node::lossyScale() const {
  if (!parent_ || parent_ == &scene_->root()) return localScale_;
  // Scales multiply axis by axis and rotations are ignored, so the result is only approximate when
  // a rotated node sits under an unevenly scaled parent.
  return parent_->lossyScale() * localScale_;
}

glm::vec3 Node::transformPoint(const glm::vec3& local) const {
  return glm::vec3(localToWorld() * glm::vec4(local, 1.0f));
}

Component* Node::attach(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  // Set before registration and the first steps, because node() dereferences this pointer.
  raw->node_ = this;
  components_.push_back(std::move(component));
  scene_->registerComponent(*raw);
  if (scene_->started() && activeInHierarchy()) {
    scene_->awaken(*raw);
    // Awakening may have disabled or destroyed the component or deactivated this node, so
    // everything is checked again.
    if (raw->enabled_ && raw->alive() && activeInHierarchy()) scene_->enableStep(*raw);
  }
  return raw;
}

bool Node::sendMessage(std::string_view method, const std::string* arg) {
  bool handled = false;
  // By index over the components there now: a receiver may add some, none is removed before the
  // node goes.
  const std::size_t count = components_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = components_[i].get();
    if (!c->alive()) continue;
    // The search does not stop at the first receiver: each live component with a method of this
    // name gets the message.
    if (const auto* thunk = c->methods().find(method)) {
      handled = true;
      scene_->guarded(*c, "a message", [&] { (*thunk)(*c, arg); });
    }
  }
  if (!handled) log::warn("message {} to '{}' has no receiver", method, *name_);
  return handled;
}

void Node::markSubtreeDestroyed() {
  pendingDestroy_ = true;
  // The flag is cleared directly, without propagateActivation, so marking runs no disable steps,
  // and nothing is freed here.
  activeInHierarchy_ = false;
  markDestroyed();
  for (auto& c : components_) c->markDestroyed();
  for (auto& ch : children_) ch->markSubtreeDestroyed();
}

}  // namespace engine
