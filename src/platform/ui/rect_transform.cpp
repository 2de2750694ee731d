/*
 * Works out where a rectangle sits from its parent's size, its anchors and its pivot, and turns
 * anchored positions into node local positions and back. Sizes are computed on demand up the
 * parent chain, so changing one rectangle moves the reference points of those below. The setters
 * therefore make their change inside resizeKeepingChildren, which records the anchored positions
 * below, applies the change and writes them back. Changing anchors or pivot also moves the
 * rectangle's own reference point, so those setters restore its own position as well.
 */
#include "platform/ui/rect_transform.h"

#include <vector>

#include "platform/core/node.h"

namespace engine::ui {
namespace {

const RectTransform* parentRect(const Node& n) {
  return n.parent() ? n.parent()->getComponent<RectTransform>() : nullptr;
}

// Descends through nodes that have no rectangle too, so deeper rectangles are still found.
void collectSubtreeRects(const Node& n, std::vector<RectTransform*>& out) {
  for (const auto& c : n.children()) {
    if (auto* rt = c->getComponent<RectTransform>()) out.push_back(rt);
    collectSubtreeRects(*c, out);
  }
}

}  // namespace

glm::vec2 RectTransform::parentSize() const {
  const RectTransform* p = parentRect(node());
  return p ? p->size() : glm::vec2(0.0f);
}

glm::vec2 RectTransform::size() const {
  if (drivenSize_.x >= 0.0f) return drivenSize_;
  // With anchors 0 to 1, a parent 400 wide and a size delta of -20, the width is 380.
  return sizeDelta_ + (anchorMax_ - anchorMin_) * parentSize();
}

glm::vec2 RectTransform::anchorReference() const {
  const RectTransform* p = parentRect(node());
  if (!p) return glm::vec2(0.0f);
  const glm::vec2 ps = p->size();
  // The parent's lower left corner measured from its pivot: 400 wide with pivot 0.5 gives -200,
  // and an anchor at 0.25 then lies at -100.
  const glm::vec2 parentMin = -p->pivot_ * ps;
  const glm::vec2 anchor = anchorMin_ + (anchorMax_ - anchorMin_) * pivot_;
  return parentMin + anchor * ps;
}

glm::vec2 RectTransform::anchoredPosition() const {
  return glm::vec2(node().localPosition()) - anchorReference();
}

void RectTransform::setAnchoredPosition(glm::vec2 position) {
  const glm::vec2 p = anchorReference() + position;
  node().setLocalPosition({p.x, p.y, node().localPosition().z});
}

template <typename F>
void RectTransform::resizeKeepingChildren(F&& change) {
  // An anchored position depends only on the parent's size and pivot, so every rectangle below
  // can be restored in any order once the change is made.
  std::vector<RectTransform*> below;
  collectSubtreeRects(node(), below);
  if (below.empty()) {
    change();
    return;
  }
  std::vector<glm::vec2> before;
  before.reserve(below.size());
  // Must be read before the change, since the reference points are computed from live sizes.
  for (auto* r : below) before.push_back(r->anchoredPosition());
  change();
  for (std::size_t i = 0; i < below.size(); ++i) below[i]->setAnchoredPosition(before[i]);
}

void RectTransform::setAnchors(glm::vec2 min, glm::vec2 max) {
  const glm::vec2 pos = anchoredPosition();
  resizeKeepingChildren([&] {
    anchorMin_ = min;
    anchorMax_ = max;
  });
  setAnchoredPosition(pos);
}

void RectTransform::setPivot(glm::vec2 pivot) {
  const glm::vec2 pos = anchoredPosition();
  resizeKeepingChildren([&] { pivot_ = pivot; });
  setAnchoredPosition(pos);
}

// The size delta plays no part in this rectangle's own reference point, so only those below need
// restoring.
void RectTransform::setSizeDelta(glm::vec2 sizeDelta) {
  resizeKeepingChildren([&] { sizeDelta_ = sizeDelta; });
}

void RectTransform::setDrivenSize(glm::vec2 size) {
  resizeKeepingChildren([&] { drivenSize_ = size; });
}

void RectTransform::stretch(float left, float bottom, float right, float top) {
  setAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
  setPivot({0.5f, 0.5f});
  // Margins of 10 left and 30 right in a parent 400 wide give a width of 360 centred at -10, which
  // spans -190 to 170.
  setSizeDelta({-(left + right), -(bottom + top)});
  setAnchoredPosition({(left - right) * 0.5f, (bottom - top) * 0.5f});
}

void RectTransform::place(glm::vec2 anchor, glm::vec2 size, glm::vec2 position, glm::vec2 pivot) {
  setAnchors(anchor, anchor);
  // A negative pivot x means the pivot follows the anchor, so a rectangle placed at a corner lies
  // inside it.
  setPivot(pivot.x < 0.0f ? anchor : pivot);
  setSizeDelta(size);
  setAnchoredPosition(position);
}

}  // namespace engine::ui
