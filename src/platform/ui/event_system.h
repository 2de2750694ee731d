#pragma once
// The UI event system: routes pointer down, up and click to the top-most element under the
// pointer that no group blocks, keeps the selected element, and hands text input to the selected
// text entry. The platform feeds it (window pointer and text events), the console and tests too.
//
// Routing, per pointer:
// - down: the top-most raycast target under the pointer is the hit; the nearest node at or above
//   it with a down handler receives the down (every down handler on that node), and the nearest
//   with a click handler is remembered. Selection moves away when the hit belongs to another
//   selectable (controls select themselves on down).
// - up: goes to the node that received the down (or the remembered click node); the click follows
//   when the nearest click handler under the pointer at release is the remembered one.
#include <glm/glm.hpp>

#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"

namespace engine {
class Scene;
}

namespace engine::ui {

class Canvas;

enum class MoveDirection { Up, Down, Left, Right };

struct TapResult {
  Node* hit = nullptr;       // the element under the pointer
  Node* pressed = nullptr;   // the node that received down and up
  Node* clicked = nullptr;   // the node that received the click
  // What took the tap: the clicked node, else the pressed one, else the hit element.
  [[nodiscard]] Node* receiver() const { return clicked ? clicked : pressed ? pressed : hit; }
};

// Sees every pointer press and release the event system is handed (a recorder of a frame's inputs).
class PointerObserver {
 public:
  virtual ~PointerObserver() = default;
  virtual void pointer(bool down, glm::vec2 canvasPoint, int pointerId) = 0;
};

class EventSystem : public ComponentOf<EventSystem> {
 public:
  // Null removes it; the observer must outlive its setting.
  void setPointerObserver(PointerObserver* observer) { observer_ = observer; }

  [[nodiscard]] std::string_view typeName() const override { return "EventSystem"; }

  // The scene's event system (the first live one), or null.
  static EventSystem* current(const Scene& scene);

  [[nodiscard]] Node* selected() const { return selected_.get(); }
  // Moves the selection (null clears it); the old and new selectables are told.
  void setSelected(Node* node);

  // The top-most raycast target at a canvas point, over every canvas (highest sorting order
  // first), or null.
  [[nodiscard]] Node* raycast(glm::vec2 canvasPoint) const;

  // Pointer input in canvas units (origin bottom left).
  void pointerDown(glm::vec2 canvasPoint, int pointerId = 0);
  TapResult pointerUp(glm::vec2 canvasPoint, int pointerId = 0);
  // A held pointer moved: the node that received its down is told (sliders follow it).
  void pointerMove(glm::vec2 canvasPoint, int pointerId = 0);
  // Down and up at the same point.
  TapResult tap(glm::vec2 canvasPoint);

  // Keyboard and controller focus. The candidates are the interactable controls below `scope`
  // that take pointer events; the focus moves to the nearest one whose centre lies that way
  // (distance along the direction, with sideways offset weighing double). Without a focused
  // candidate the first candidate is taken. Returns the new focus, or null when it stayed.
  Node* moveFocus(MoveDirection direction, Node& scope);
  // Whether a tap at the centre of `node` would land on it (nothing covers it, as the fader does
  // during a change of screen); keys act on the focus only then, as taps would.
  [[nodiscard]] bool reachable(const Node& node) const;
  // Whether `node` could take the focus.
  [[nodiscard]] static bool focusable(const Node& node);
  // The first focusable control at or below `scope` in drawing order, or null.
  [[nodiscard]] static Node* firstFocusable(Node& scope);
  // The canvas point a tap must hit to land on the centre of `node`'s rectangle as drawn (its 3D
  // rotation included); false when the node has no rectangle or canvas.
  [[nodiscard]] static bool centreOnScreen(const Node& node, glm::vec2& canvasPoint);

  // Text input for the selected text entry (the platform's committed text, IME composition and
  // editing keys). Ignored when no interactable entry is selected.
  void textInput(std::string_view utf8);
  void textEditing(std::string_view composition, int cursor);
  void editKey(EditKey key);
  // Whether the platform should have its text input (and IME) switched on.
  [[nodiscard]] bool wantsTextInput() const { return focusedEntry() != nullptr; }
  // The focused entry's rectangle in window pixels (origin top left) for the IME's candidates.
  [[nodiscard]] bool textInputArea(glm::vec2& topLeft, glm::vec2& size) const;

  void OnDisable() override;

 private:
  struct Press {
    int pointerId = 0;
    Handle<Node> target;  // received the down (or the click node when nothing took the down)
    Handle<Node> click;
    glm::vec2 position{0.0f};
  };
  [[nodiscard]] InputField* focusedEntry() const;

  Handle<Node> selected_;
  std::vector<Press> presses_;
  std::vector<Node*> focusCandidates_;
  mutable std::vector<Canvas*> canvases_;
  PointerObserver* observer_ = nullptr;
};

}  // namespace engine::ui
