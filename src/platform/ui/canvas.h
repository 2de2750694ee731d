#pragma once
// The canvas: the root of a UI tree. Its units are those of a 720 × 1280 portrait reference
// screen, origin at the bottom left, y up; the canvas grows along one axis to fill a window of
// another shape (the reference rectangle always fits, as on phones of every aspect ratio).
//
// Canvas space is also the UI's 3D space: z points towards the viewer. UI nodes may rotate in 3D
// (a menu panel swinging about x); they are seen through a perspective camera placed so that the
// z = 0 plane fills the window exactly, so unrotated UI is pixel-exact and rotated panels are
// foreshortened.
#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/ui/rect_transform.h"

namespace engine::ui {

class Canvas : public ComponentOf<Canvas> {
 public:
  static constexpr glm::vec2 kReferenceResolution{720.0f, 1280.0f};
  static constexpr float kFieldOfViewDegrees = 40.0f;

  [[nodiscard]] std::string_view typeName() const override { return "Canvas"; }
  void Awake() override { prepareRect(); }
  // Gives the canvas node its driven rectangle; `addCanvas` and the creation step call it.
  void prepareRect();

  // The window's drawable size in pixels; the platform sets it when the window opens or resizes.
  void setScreenSize(glm::ivec2 pixels);
  [[nodiscard]] glm::ivec2 screenSize() const { return screen_; }
  // Pixels per canvas unit.
  [[nodiscard]] float scaleFactor() const { return scale_; }
  // The canvas rectangle size in canvas units (at least the reference resolution on both axes
  // after scaling).
  [[nodiscard]] glm::vec2 size() const { return size_; }

  // Window pixels (origin top left, y down, as the window system reports them) to canvas units.
  [[nodiscard]] glm::vec2 screenToCanvas(glm::vec2 pixel) const;
  [[nodiscard]] glm::vec2 canvasToScreen(glm::vec2 canvasPoint) const;

  // Camera: canvas space to clip space. Unrotated UI at z = 0 maps to the window exactly.
  [[nodiscard]] glm::mat4 viewMatrix() const;
  [[nodiscard]] glm::mat4 projectionMatrix() const;
  [[nodiscard]] glm::mat4 viewProjection() const { return projectionMatrix() * viewMatrix(); }
  [[nodiscard]] glm::vec3 eye() const;
  // A canvas-space point as the camera sees it, back on the z = 0 plane (where a tap would land).
  [[nodiscard]] glm::vec2 projectToPlane(glm::vec3 canvasPoint) const;

  // A node's local units to canvas space (through every parent up to the canvas node).
  [[nodiscard]] glm::mat4 nodeToCanvas(const Node& n) const;

  [[nodiscard]] int sortingOrder() const { return sortingOrder_; }
  void setSortingOrder(int order) { sortingOrder_ = order; }

 private:
  void applySize();

  glm::ivec2 screen_{720, 1280};
  float scale_ = 1.0f;
  glm::vec2 size_ = kReferenceResolution;
  int sortingOrder_ = 0;
};

// Makes `n` a canvas root (its rectangle driven by the canvas) at once, so content can be laid
// out below it before the scene starts.
Canvas* addCanvas(Node& n);

// The canvas whose tree holds `n`, or null.
[[nodiscard]] Canvas* canvasOf(const Node& n);

}  // namespace engine::ui
