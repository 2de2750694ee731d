/*
 * Turns pointer, focus and text input into calls on UI components. A pointer position in canvas
 * units is cast through the canvases to a node, and the nearest ancestor with a fitting handler
 * receives the event. pointerDown() records a press by pointer id; pointerMove() and pointerUp()
 * look it up again, so a drag or release reaches the node that was pressed, wherever the pointer
 * has gone. Focus is one selected node, which taps can clear and moveFocus() shifts, and text goes
 * to the input field on it.
 */
#include "platform/ui/event_system.h"

#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_group.h"

namespace engine::ui {
namespace {

template <typename Handler>
bool hasHandler(const Node& n) {
  for (const auto& c : n.components())
    if (dynamic_cast<Handler*>(c.get()) && c->isActiveAndEnabled()) return true;
  return false;
}

// The search includes `n` itself and stops at the nearest match. A null node gives null, so the
// result of a raycast that hit nothing can be passed straight in.
template <typename Handler>
Node* handlerAbove(Node* n) {
  for (Node* cur = n; cur; cur = cur->parent())
    if (hasHandler<Handler>(*cur)) return cur;
  return nullptr;
}

// Calls `call` on every live, enabled handler of this kind on the node; a throwing handler is
// logged and the others still run.
template <typename Handler, typename F>
void execute(Node& n, F&& call) {
  // The components there now, by index: a handler may add some, none is removed before the node goes.
  const std::size_t count = n.components().size();
  // The vector is indexed anew on each turn because a handler that adds a component may move its
  // storage. Liveness is tested each time too, as an earlier handler may have ended or disabled a
  // later component.
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = n.components()[i].get();
    if (!c->alive() || !c->isActiveAndEnabled()) continue;
    if (auto* h = dynamic_cast<Handler*>(c)) n.scene().guarded(*c, "a pointer event", [&] { call(*h); });
  }
}

struct RayHit {
  Node* node = nullptr;
};

// Depth-first in drawing order; the last hit is the top-most.
void raycastNode(Node& n, const glm::mat4& parent, bool isRoot, const glm::vec3& eye, const glm::vec3& target,
                 RayHit& out) {
  if (!n.activeSelf()) return;
  // A group that lets pointers through does so for its whole subtree, whatever the nodes below it
  // say.
  if (auto* g = n.getComponent<UIGroup>(); g && g->enabled() && !g->blocksRaycasts) return;
  const glm::mat4 m = isRoot ? parent : parent * n.localMatrix();
  if (auto* rt = n.getComponent<RectTransform>()) {
    bool target_ = false;
    for (const auto& c : n.components())
      if (auto* gr = dynamic_cast<Graphic*>(c.get()); gr && gr->raycastTarget && c->isActiveAndEnabled()) {
        target_ = true;
        break;
      }
    if (target_) {
      // The ray is brought into the node's own space, where its rectangle lies flat at z = 0, so
      // rotated panels need no special case. The direction has w = 0 and so ignores translation.
      const glm::mat4 inv = glm::inverse(m);
      const glm::vec3 o = glm::vec3(inv * glm::vec4(eye, 1.0f));
      const glm::vec3 d = glm::vec3(inv * glm::vec4(target - eye, 0.0f));
      // A panel seen edge-on runs parallel to the ray and cannot be hit; this also avoids dividing
      // by almost zero.
      if (std::abs(d.z) > 1e-6f) {
        const float t = -o.z / d.z;
        // t = 1 is the target point on the canvas plane. Greater values are allowed, since a
        // rotated panel may lie behind that plane; t at or below 0 is at or behind the eye.
        // Children visited later overwrite the hit.
        if (t > 0.0f && rt->rect().contains(glm::vec2(o + d * t))) out.node = &n;
      }
    }
  }
  for (const auto& c : n.children()) raycastNode(*c, m, false, eye, target, out);
}

}  // namespace

EventSystem* EventSystem::current(const Scene& scene) { return scene.findComponent<EventSystem>(); }

void EventSystem::setSelected(Node* node) {
  Node* old = selected_.get();
  if (old == node) return;
  // Set before any callback runs, so a callback that asks for the selection sees the new one, and
  // selecting the same node again returns at once. The old node is told first, then the new one.
  selected_ = Handle<Node>(node);
  if (old)
    old->forEachComponent<Selectable>([&](Selectable& s) {
      s.setFocused(false);
      old->scene().guarded(s, "deselection", [&] { s.onDeselect(); });
    });
  if (node)
    node->forEachComponent<Selectable>([&](Selectable& s) {
      s.setFocused(true);
      node->scene().guarded(s, "selection", [&] { s.onSelect(); });
    });
}

Node* EventSystem::raycast(glm::vec2 p) const {
  // A list kept between taps: a tap allocates nothing. Filled afresh (the hit may change the
  // canvases), and not reentered: nothing runs between filling and reading.
  std::vector<Canvas*>& canvases = canvases_;
  canvases.clear();
  scene().forEachComponent<Canvas>([&](Canvas& c) { canvases.push_back(&c); });
  // Top-most first, equal orders in creation order: an insertion sort, which needs no buffer, over
  // a handful of canvases.
  for (std::size_t i = 1; i < canvases.size(); ++i) {
    Canvas* c = canvases[i];
    std::size_t j = i;
    // The strict comparison leaves equal orders as they were: orders 0, 5, 5 become 5, 5, 0 with
    // the two fives unswapped.
    for (; j > 0 && canvases[j - 1]->sortingOrder() < c->sortingOrder(); --j) canvases[j] = canvases[j - 1];
    canvases[j] = c;
  }
  for (Canvas* canvas : canvases) {
    RayHit hit;
    raycastNode(canvas->node(), glm::mat4(1.0f), true, canvas->eye(), glm::vec3(p, 0.0f), hit);
    if (hit.node) return hit.node;
  }
  return nullptr;
}

void EventSystem::pointerDown(glm::vec2 p, int pointerId) {
  if (observer_) observer_->pointer(true, p, pointerId);
  // A pointer has at most one press on record. One whose release never arrived is dropped when the
  // same id goes down again.
  std::erase_if(presses_, [&](const Press& pr) { return pr.pointerId == pointerId; });
  Node* hit = raycast(p);
  // A tap beside the selected control (or on nothing) takes the selection away from it.
  Node* selectable = handlerAbove<Selectable>(hit);
  // This only takes the selection away; the tapped control is not selected here.
  if (selectable != selected()) setSelected(nullptr);
  Node* down = handlerAbove<PointerDownHandler>(hit);
  Node* click = handlerAbove<PointerClickHandler>(hit);
  PointerEvent e{p, pointerId, down, hit};
  if (down) execute<PointerDownHandler>(*down, [&](PointerDownHandler& h) { h.onPointerDown(e); });
  // Where nothing handles the down event, the click node stands in as target, so drag and up
  // events and TapResult::pressed still have a node.
  presses_.push_back({pointerId, Handle<Node>(down ? down : click), Handle<Node>(click), p});
}

TapResult EventSystem::pointerUp(glm::vec2 p, int pointerId) {
  if (observer_) observer_->pointer(false, p, pointerId);
  TapResult result;
  auto it = std::find_if(presses_.begin(), presses_.end(), [&](const Press& pr) { return pr.pointerId == pointerId; });
  Node* hit = raycast(p);
  result.hit = hit;
  // A release without a recorded press reports what it hit and calls no handler.
  if (it == presses_.end()) return result;
  // Copied and erased before any handler runs, because a handler that starts or ends a press would
  // invalidate the iterator.
  const Press press = *it;
  presses_.erase(it);
  Node* target = press.target.get();
  if (target) {
    PointerEvent e{p, pointerId, target, hit};
    execute<PointerUpHandler>(*target, [&](PointerUpHandler& h) { h.onPointerUp(e); });
    result.pressed = target;
  }
  Node* click = press.click.get();
  // The up handlers may have changed the scene: look again at what is under the pointer now.
  hit = raycast(p);
  // Compares the click handlers and not the nodes hit: pressing a button's icon and letting go
  // over its label still clicks the button, while sliding off it does not.
  if (click && handlerAbove<PointerClickHandler>(hit) == click) {
    PointerEvent e{p, pointerId, click, hit};
    execute<PointerClickHandler>(*click, [&](PointerClickHandler& h) { h.onPointerClick(e); });
    result.clicked = click;
  }
  return result;
}

void EventSystem::pointerMove(glm::vec2 p, int pointerId) {
  auto it = std::find_if(presses_.begin(), presses_.end(), [&](const Press& pr) { return pr.pointerId == pointerId; });
  if (it == presses_.end()) return;
  it->position = p;
  Node* target = it->target.get();
  if (!target) return;
  // No raycast is made for a move, so the event's hit node is null.
  PointerEvent e{p, pointerId, target, nullptr};
  execute<PointerDragHandler>(*target, [&](PointerDragHandler& h) { h.onPointerDrag(e); });
}

// True when a tap at the node's centre would land on it or on something inside it. A node covered
// at its centre by another is not reachable, even if its edges show.
bool EventSystem::reachable(const Node& n) const {
  glm::vec2 centre;
  if (!centreOnScreen(n, centre)) return false;
  for (const Node* hit = raycast(centre); hit; hit = hit->parent())
    if (hit == &n) return true;
  return false;
}

bool EventSystem::focusable(const Node& n) {
  if (!n.activeInHierarchy() || !groupsBlockRaycasts(n)) return false;
  for (const auto& c : n.components())
    if (const auto* s = dynamic_cast<const Selectable*>(c.get()); s && c->alive() && s->isInteractable()) return true;
  return false;
}

namespace {
// Parents come before children, and a node that cannot take the focus still has its children
// searched.
void collectFocusables(Node& n, std::vector<Node*>& out) {
  if (!n.activeSelf()) return;
  if (EventSystem::focusable(n)) out.push_back(&n);
  for (const auto& c : n.children()) collectFocusables(*c, out);
}
}  // namespace

// Visits nodes in the order of collectFocusables(), so it finds the same first node without
// building the list.
Node* EventSystem::firstFocusable(Node& scope) {
  if (!scope.activeSelf()) return nullptr;
  if (focusable(scope)) return &scope;
  for (const auto& c : scope.children())
    if (Node* found = firstFocusable(*c)) return found;
  return nullptr;
}

Node* EventSystem::moveFocus(MoveDirection direction, Node& scope) {
  // Kept between key presses, so moving the focus allocates nothing.
  std::vector<Node*>& candidates = focusCandidates_;
  candidates.clear();
  collectFocusables(scope, candidates);
  if (candidates.empty()) return nullptr;
  Node* from = selected();
  // With no selection, or one outside `scope`, any direction selects the first candidate.
  if (!from || std::find(candidates.begin(), candidates.end(), from) == candidates.end()) {
    setSelected(candidates.front());
    return candidates.front();
  }
  glm::vec2 origin;
  if (!centreOnScreen(*from, origin)) return nullptr;
  glm::vec2 axis{0.0f};
  switch (direction) {
    case MoveDirection::Up: axis = {0.0f, 1.0f}; break;
    case MoveDirection::Down: axis = {0.0f, -1.0f}; break;
    case MoveDirection::Left: axis = {-1.0f, 0.0f}; break;
    case MoveDirection::Right: axis = {1.0f, 0.0f}; break;
  }
  Node* best = nullptr;
  float bestScore = 0.0f;
  for (Node* c : candidates) {
    glm::vec2 centre;
    if (c == from || !centreOnScreen(*c, centre)) continue;
    const glm::vec2 d = centre - origin;
    const float along = glm::dot(d, axis);
    // `along` is the distance in the wanted direction. Anything level with the start or behind it
    // is left out.
    if (along <= 1.0f) continue;  // not that way
    const float sideways = std::abs(d.x * axis.y - d.y * axis.x);
    // Sideways distance counts double, so the straighter way wins. Moving right, a candidate at
    // (100, 0) scores 100 and beats a nearer one at (60, 30), which scores 60 + 2 × 30 = 120. On a
    // tie the earlier candidate stays.
    const float score = along + 2.0f * sideways;
    if (!best || score < bestScore) {
      best = c;
      bestScore = score;
    }
  }
  // With nothing that way the selection stays and the result is null.
  if (best) setSelected(best);
  return best;
}

TapResult EventSystem::tap(glm::vec2 p) {
  pointerDown(p, -1);
  TapResult r = pointerUp(p, -1);
  return r;
}

// The result is in canvas units, not pixels: the form raycast() takes. It is the centre as the
// camera sees it, so it also fits rotated panels.
bool EventSystem::centreOnScreen(const Node& node, glm::vec2& out) {
  const Canvas* canvas = canvasOf(node);
  const auto* rt = node.getComponent<RectTransform>();
  if (!canvas || !rt) return false;
  const glm::vec2 c = rt->rect().centre();
  const glm::vec4 p = canvas->nodeToCanvas(node) * glm::vec4(c, 0.0f, 1.0f);
  out = canvas->projectToPlane(glm::vec3(p));
  return true;
}

// Gives null unless the selected node is active and its field is both focused and interactable;
// the text calls below then drop their input.
InputField* EventSystem::focusedEntry() const {
  Node* n = selected();
  if (!n || !n->activeInHierarchy()) return nullptr;
  auto* f = n->getComponent<InputField>();
  return f && f->isFocused() && f->isInteractable() ? f : nullptr;
}

void EventSystem::textInput(std::string_view utf8) {
  if (auto* f = focusedEntry()) f->insert(utf8);
}

void EventSystem::textEditing(std::string_view composition, int cursor) {
  if (auto* f = focusedEntry()) f->setComposition(composition, cursor);
}

void EventSystem::editKey(EditKey key) {
  if (auto* f = focusedEntry()) f->edit(key);
}

bool EventSystem::textInputArea(glm::vec2& topLeft, glm::vec2& size) const {
  InputField* f = focusedEntry();
  if (!f) return false;
  const Canvas* canvas = canvasOf(f->node());
  const auto* rt = f->node().getComponent<RectTransform>();
  if (!canvas || !rt) return false;
  const Rect r = rt->rect();
  const glm::mat4 m = canvas->nodeToCanvas(f->node());
  // Pixel y runs downwards, so the rectangle's bottom left corner gets the larger y. The minimum
  // and the absolute difference below put the two corners back in order.
  const glm::vec2 a = canvas->canvasToScreen(canvas->projectToPlane(glm::vec3(m * glm::vec4(r.min, 0, 1))));
  const glm::vec2 b = canvas->canvasToScreen(canvas->projectToPlane(glm::vec3(m * glm::vec4(r.max, 0, 1))));
  topLeft = glm::min(a, b);
  size = glm::abs(b - a);
  return true;
}

// Forgets presses still held, so a release that comes after re-enabling clicks nothing.
void EventSystem::OnDisable() { presses_.clear(); }

}  // namespace engine::ui
