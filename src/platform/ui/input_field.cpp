/*
 * Edits one line of UTF-8 text and mirrors it into a child label. Typed input and editing keys
 * first go through syncFromLabel, which adopts a label text that differs from the one last shown;
 * then the text, composition or caret changes, and show writes the result back. The caret is a
 * byte offset into the text, not a character count. Editing runs from onSelect to onDeselect,
 * which hands the text to the listeners.
 */
#include "platform/ui/input_field.h"

#include <cmath>

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text.h"
#include "platform/ui/utf8.h"

namespace engine::ui {

Text* InputField::label() const {
  Node* n = node().find("Text");
  return n ? n->getComponent<Text>() : nullptr;
}

const std::string& InputField::text() const {
  syncFromLabel();
  return text_;
}

void InputField::syncFromLabel() const {
  const Text* l = label();
  // Comparing with shown_ rather than text_ keeps the entry's own composition, which is in the
  // label too, from being adopted as text.
  if (!l || l->text() == shown_) return;
  text_ = l->text();
  shown_ = text_;
  caret_ = text_.size();
}

void InputField::setText(std::string text) {
  text_ = std::move(text);
  composition_.clear();
  caret_ = text_.size();
  show();
}

void InputField::insert(std::string_view utf8) {
  syncFromLabel();
  std::string clean;
  std::size_t count = utf8::countCodePoints(text_);
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = utf8::next(utf8, pos);
    if (cp < 0x20 || cp == 0x7F) continue;  // a single line: no controls, no line breaks
    // With a limit of 5 and "abc" present, typing "xyz" adds only "xy".
    if (characterLimit && count >= characterLimit) break;
    utf8::append(clean, cp);
    ++count;
  }
  text_.insert(caret_, clean);
  caret_ += clean.size();
  composition_.clear();
  blinkStart_ = time().unscaledTime;
  show();
}

void InputField::setComposition(std::string_view utf8, int cursor) {
  syncFromLabel();
  composition_.assign(utf8);
  compositionCursor_ = cursor;
  show();
}

void InputField::edit(EditKey key) {
  syncFromLabel();
  if (!composition_.empty()) return;  // the IME owns the keys while composing
  switch (key) {
    case EditKey::Backspace:
      if (caret_ > 0) {
        const std::size_t from = utf8::previous(text_, caret_);
        text_.erase(from, caret_ - from);
        caret_ = from;
      }
      break;
    case EditKey::Delete:
      if (caret_ < text_.size()) {
        std::size_t to = caret_;
        utf8::next(text_, to);
        text_.erase(caret_, to - caret_);
      }
      break;
    case EditKey::Left:
      caret_ = utf8::previous(text_, caret_);
      break;
    case EditKey::Right:
      if (caret_ < text_.size()) utf8::next(text_, caret_);
      break;
    case EditKey::Home:
      caret_ = 0;
      break;
    case EditKey::End:
      caret_ = text_.size();
      break;
    case EditKey::Submit:
    case EditKey::Cancel:
      // Editing ends; the entry keeps the keyboard focus, so the arrows go on from here.
      onDeselect();
      return;
  }
  blinkStart_ = time().unscaledTime;
  show();
}

void InputField::show() {
  std::string display = text_;
  // With text "ab", the caret at 1 and composition "X", the label shows "aXb" while text_ stays
  // "ab".
  if (!composition_.empty()) display.insert(std::min(caret_, display.size()), composition_);
  if (Text* l = label()) l->setText(display);
  shown_ = display;
  if (Node* placeholder = node().find("Placeholder")) placeholder->setActive(display.empty());
}

bool InputField::caretVisible() const {
  if (!focused_ || !isInteractable()) return false;
  const float t = time().unscaledTime - blinkStart_;
  // One blink cycle lasts 1.06 s: the caret is hidden 0.6 s after a restart, and visible at 1.2 s,
  // which is 0.14 s into the next cycle.
  return std::fmod(std::max(t, 0.0f), 2.0f * kCaretBlinkSeconds) < kCaretBlinkSeconds;
}

void InputField::onPointerClick(const PointerEvent&) {
  if (!isInteractable()) return;
  if (auto* es = EventSystem::current(scene()); es && es->selected() != &node()) es->setSelected(&node());
  syncFromLabel();
  caret_ = text_.size();
  blinkStart_ = time().unscaledTime;
}

bool InputField::submit() {
  if (!isInteractable()) return false;
  if (!focused_) onSelect();
  return true;
}

void InputField::onSelect() {
  // An entry that is not interactable may be told of its selection but does not start editing.
  if (!isInteractable()) return;
  syncFromLabel();
  focused_ = true;
  caret_ = text_.size();
  blinkStart_ = time().unscaledTime;
}

void InputField::onDeselect() {
  if (!focused_) return;
  // Cleared before the listeners run, so a listener that causes another deselection returns at the
  // check above and the end is not reported twice.
  focused_ = false;
  if (!composition_.empty()) {
    composition_.clear();
    show();
  }
  // Iterates over a copy, so a listener may add another without invalidating the loop; the added
  // one first runs at the next end of editing.
  const auto listeners = endEdit_;
  for (const auto& l : listeners) l(text_);
}

void InputField::Start() {
  syncFromLabel();
  if (Node* placeholder = node().find("Placeholder")) placeholder->setActive(text_.empty());
}

void InputField::Update() {
  Selectable::Update();
  syncFromLabel();
  // An entry disabled during editing ends it as a deselection would, listeners included.
  if (focused_ && !isInteractable()) onDeselect();
}

}  // namespace engine::ui
