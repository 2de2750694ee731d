#pragma once
// A single-line text entry: selected by a tap, it takes committed text and the IME's composition
// from the platform (through the event system), keeps a caret, and shows text plus composition
// in its child label "Text" (and its child "Placeholder" while empty and not composing).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/selectable.h"

namespace engine::ui {

class Text;

enum class EditKey { Backspace, Delete, Left, Right, Home, End, Submit, Cancel };

class InputField : public ComponentOf<InputField, Selectable>, public PointerClickHandler {
 public:
  static constexpr float kCaretBlinkSeconds = 0.53f;

  [[nodiscard]] std::string_view typeName() const override { return "InputField"; }

  // Code points; 0: no limit. Extra typed characters are dropped.
  std::size_t characterLimit = 0;

  [[nodiscard]] const std::string& text() const;
  // Replaces the text; the caret goes to its end.
  void setText(std::string text);

  [[nodiscard]] bool isFocused() const { return focused_; }
  [[nodiscard]] std::size_t caret() const { return caret_; }
  [[nodiscard]] const std::string& composition() const { return composition_; }

  // Committed text typed at the caret (control characters and line breaks are dropped).
  void insert(std::string_view utf8);
  // The IME's text being composed (shown at the caret, not yet part of the text); "" ends it.
  void setComposition(std::string_view utf8, int cursor);
  void edit(EditKey key);

  // Runs with the text when editing ends (submit, deselection).
  void addEndEditListener(std::function<void(const std::string&)> listener) { endEdit_.push_back(std::move(listener)); }

  // Whether the caret is drawn now (focused, in the visible half of its blink).
  [[nodiscard]] bool caretVisible() const;
  // The label, or null when the entry has none.
  [[nodiscard]] Text* label() const;

  void onPointerClick(const PointerEvent& event) override;
  // Return on the focused entry starts editing again after a submit.
  bool submit() override;
  void onSelect() override;
  void onDeselect() override;
  void Start() override;
  void Update() override;

 private:
  // Adopts a label text written by someone else (the game clearing the code label).
  void syncFromLabel() const;
  void show();

  mutable std::string text_;
  std::string composition_;
  int compositionCursor_ = 0;
  mutable std::size_t caret_ = 0;
  bool focused_ = false;
  float blinkStart_ = 0.0f;
  mutable std::string shown_;  // what this entry last wrote into its label
  std::vector<std::function<void(const std::string&)>> endEdit_;
};

}  // namespace engine::ui
