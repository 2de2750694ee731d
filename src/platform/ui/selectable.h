#pragma once
// Controls that take input: the shared interactable state and colour transition, and buttons.
#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/ui/pointer.h"

namespace engine::ui {

class Graphic;

class Selectable : public Component, public PointerDownHandler, public PointerUpHandler {
 public:
  bool interactable = true;
  // Tints of the node's own graphic.
  glm::vec4 normalColor{1.0f};
  glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  glm::vec4 disabledColor{0.6f, 0.6f, 0.6f, 0.55f};
  // The focus (keyboard and controller selection): a brighter tint and a frame round the element.
  glm::vec4 focusedColor{1.12f, 1.12f, 1.12f, 1.0f};
  glm::vec4 focusFrameColor{1.0f, 0.84f, 0.36f, 1.0f};
  float focusFrameWidth = 5.0f;

  // Interactable itself and not switched off by a group above it.
  [[nodiscard]] bool isInteractable() const;
  [[nodiscard]] bool isPressed() const { return pressed_; }
  // Whether the event system has this node selected.
  [[nodiscard]] bool isFocused() const { return focused_; }
  // Keyboard and controller activation (Return, A); false when the control does nothing with it.
  virtual bool submit() { return false; }
  // A left or right step (sliders take it); false when the focus should move instead.
  virtual bool step(int /*direction*/) { return false; }

  void onPointerDown(const PointerEvent& event) override;
  void onPointerUp(const PointerEvent& event) override;
  // Called by the event system when selection moves to or away from this node.
  virtual void onSelect() {}
  virtual void onDeselect() {}
  // Called with the two above by the event system; draws or clears the focus.
  void setFocused(bool focused);

  void Update() override { applyTint(); }
  void OnDisable() override;

 protected:
  void applyTint();
  // Return on the focus as a tap's click: every click handler of the node runs.
  bool clickAsTapped();

 private:
  bool pressed_ = false;
  bool focused_ = false;
  // The graphic's own frame, put back when the focus leaves.
  float restOutlineWidth_ = -1.0f;
  glm::vec4 restOutlineColor_{1.0f};
};

class Button : public ComponentOf<Button, Selectable>, public PointerClickHandler {
 public:
  [[nodiscard]] std::string_view typeName() const override { return "Button"; }

  // Runs on a click of an interactable button, in the order added.
  void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  // A click sends `method` by name to the node at `path` (the scene's own binding of a button to
  // a command, resolved at click time so the target may come later).
  void bindMessage(std::string path, std::string method);
  struct Message {
    std::string path, method;
  };
  // The commands bound with bindMessage, in order.
  [[nodiscard]] const std::vector<Message>& boundMessages() const { return messages_; }
  void clearListeners() {
    listeners_.clear();
    messages_.clear();
  }

  void onPointerClick(const PointerEvent& event) override;
  // Runs the click as if tapped (interactability respected).
  void press();
  bool submit() override { return clickAsTapped(); }

 private:
  std::vector<std::function<void()>> listeners_;
  std::vector<Message> messages_;
};

// Makes a node that answers clicks with code of its own (a shop item) a control the keyboard can
// focus; Return clicks it.
class ClickTarget : public ComponentOf<ClickTarget, Selectable> {
 public:
  [[nodiscard]] std::string_view typeName() const override { return "ClickTarget"; }
  bool submit() override { return clickAsTapped(); }
};

}  // namespace engine::ui
