/*
 * Assembles UI elements in layers: node() makes a scene node with a rectangle, placed() or
 * stretched() lays that rectangle out, and panelImage(), label() and button() put graphics on top.
 * A button is the fullest case: a placed node with an image, a click handler and a press
 * animation, plus a stretched label as its child. Colours and sizes come from the palette and size
 * constants, so a change there reaches every element built afterwards.
 */
#include "scene/ui_kit.h"

#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "ui/button_press_anim.h"

namespace scene::ui {

engine::Node* node(engine::Scene& scene, engine::Node* parent, std::string name) {
  engine::Node* n = scene.createNode(std::move(name), parent);
  n->addComponent<engine::ui::RectTransform>();
  return n;
}

// placed() and stretched() dereference this result unchecked, relying on node() having added the
// component first.
engine::ui::RectTransform* rect(engine::Node& n) { return n.getComponent<engine::ui::RectTransform>(); }

engine::Node* placed(engine::Scene& scene, engine::Node* parent, std::string name, glm::vec2 anchor, glm::vec2 size,
                     glm::vec2 position) {
  engine::Node* n = node(scene, parent, std::move(name));
  rect(*n)->place(anchor, size, position, {0.5f, 0.5f});
  return n;
}

engine::Node* stretched(engine::Scene& scene, engine::Node* parent, std::string name) {
  engine::Node* n = node(scene, parent, std::move(name));
  rect(*n)->stretch();
  return n;
}

engine::ui::Image* panelImage(engine::Node& n, bool card) {
  auto* img = n.addComponent<engine::ui::Image>();
  img->color = card ? palette::kCard : palette::kPanel;
  img->gradient = true;
  // A card's lower colour is its upper one at 80 percent with alpha kept: blue 0.3 becomes 0.24,
  // alpha stays 0.92.
  img->gradientBottom = card ? palette::kCard * glm::vec4(0.8f, 0.8f, 0.8f, 1.0f) : palette::kPanelBottom;
  img->cornerRadius = card ? 26.0f : size::kPanelRadius;
  img->outlineWidth = card ? 2.0f : 3.0f;
  img->outlineColor = card ? palette::kCardEdge : palette::kPanelEdge;
  return img;
}

engine::ui::Text* label(engine::Scene& scene, engine::Node* parent, std::string name, std::string_view text,
                        int fontSize, glm::vec4 color, engine::ui::TextAlign align) {
  engine::Node* n = stretched(scene, parent, std::move(name));
  auto* t = n->addComponent<engine::ui::Text>();
  t->setText(text);
  t->fontSize = fontSize;
  t->color = color;
  t->alignment = align;
  // The label fills its parent, so as a raycast target it would lie over the whole button and take
  // the taps meant for it.
  t->raycastTarget = false;
  t->shadowColor = palette::kShadow;
  return t;
}

engine::ui::Button* button(engine::Scene& scene, engine::Node* parent, std::string name, std::string_view text,
                           ButtonStyle style, glm::vec2 anchor, glm::vec2 size, glm::vec2 position,
                           std::string_view target, std::string_view command) {
  engine::Node* n = placed(scene, parent, std::move(name), anchor, size, position);
  auto* img = n->addComponent<engine::ui::Image>();
  // Capped at half the height so the ends stay semicircles at most: a 60 high button gets 30, a
  // 100 high one the full 40.
  img->cornerRadius = std::min(size::kButtonRadius, size.y * 0.5f);
  img->gradient = true;
  glm::vec4 textColor = palette::kText;
  int fontSize = size::kButton;
  switch (style) {
    case ButtonStyle::Primary:
      img->color = palette::kPrimaryTop;
      img->gradientBottom = palette::kPrimaryBottom;
      img->outlineWidth = 2.0f;
      img->outlineColor = {1.0f, 1.0f, 1.0f, 0.35f};
      break;
    case ButtonStyle::Accent:
      img->color = palette::kAccentTop;
      img->gradientBottom = palette::kAccentBottom;
      img->outlineWidth = 2.0f;
      img->outlineColor = {1.0f, 1.0f, 0.9f, 0.4f};
      textColor = palette::kTextOnAccent;
      break;
    case ButtonStyle::Quiet:
      img->color = palette::kQuietTop;
      img->gradientBottom = palette::kQuietBottom;
      img->outlineWidth = 2.0f;
      img->outlineColor = {0.7f, 0.78f, 1.0f, 0.3f};
      fontSize = size::kBody;
      break;
    case ButtonStyle::Link:
      // The gradient is on for every style, so both of its ends need zero alpha.
      img->color = img->gradientBottom = {1.0f, 1.0f, 1.0f, 0.0f};  // invisible, still takes taps
      textColor = palette::kTextDim;
      fontSize = size::kSmall;
      break;
  }
  auto* b = n->addComponent<engine::ui::Button>();
  // With an empty command no message is bound and `target` goes unused.
  if (!command.empty()) b->bindMessage(std::string(target), std::string(command));
  n->addComponent<buttonPressAnim>();
  engine::ui::Text* t = label(scene, n, "Text", text, fontSize, textColor);
  t->bold = style != ButtonStyle::Link;
  // Accent text is dark, so the dark shadow label() gives each text is cleared here.
  if (style == ButtonStyle::Accent) t->shadowColor = glm::vec4(0.0f);
  return b;
}

}  // namespace scene::ui
