#pragma once
// Builders for UI drawn by code rather than from the screen files of assets/ui/: the host
// emulator's overlays, which stand in for the phone host's own screens. The palette and sizes
// follow assets/ui/canvas.toml's so the stand-ins sit well beside the game's screens.
#include <glm/glm.hpp>

#include <string>
#include <string_view>

#include "platform/ui/text.h"

namespace engine {
class Node;
class Scene;
namespace ui {
class Button;
class Image;
class RectTransform;
}  // namespace ui
}  // namespace engine

namespace scene::ui {

namespace palette {
inline constexpr glm::vec4 kPanel{0.055f, 0.075f, 0.17f, 0.9f};
inline constexpr glm::vec4 kPanelBottom{0.03f, 0.04f, 0.11f, 0.92f};
inline constexpr glm::vec4 kPanelEdge{0.36f, 0.84f, 1.0f, 0.55f};
inline constexpr glm::vec4 kCard{0.11f, 0.15f, 0.3f, 0.92f};
inline constexpr glm::vec4 kCardEdge{0.45f, 0.6f, 1.0f, 0.35f};
inline constexpr glm::vec4 kBackdrop{0.01f, 0.015f, 0.05f, 0.55f};
inline constexpr glm::vec4 kPrimaryTop{0.3f, 0.84f, 1.0f, 1.0f};
inline constexpr glm::vec4 kPrimaryBottom{0.12f, 0.47f, 0.96f, 1.0f};
inline constexpr glm::vec4 kAccentTop{1.0f, 0.82f, 0.34f, 1.0f};
inline constexpr glm::vec4 kAccentBottom{0.96f, 0.55f, 0.16f, 1.0f};
inline constexpr glm::vec4 kQuietTop{0.3f, 0.34f, 0.52f, 1.0f};
inline constexpr glm::vec4 kQuietBottom{0.2f, 0.23f, 0.38f, 1.0f};
inline constexpr glm::vec4 kText{0.96f, 0.97f, 1.0f, 1.0f};
inline constexpr glm::vec4 kTextDim{0.68f, 0.76f, 0.94f, 1.0f};
inline constexpr glm::vec4 kTextOnAccent{0.2f, 0.09f, 0.02f, 1.0f};
inline constexpr glm::vec4 kGold{1.0f, 0.84f, 0.36f, 1.0f};
inline constexpr glm::vec4 kShadow{0.0f, 0.0f, 0.05f, 0.55f};
inline constexpr glm::vec4 kFader{0.0f, 0.0f, 0.02f, 1.0f};
}  // namespace palette

namespace size {
inline constexpr int kTitle = 58;
inline constexpr int kHeading = 44;
inline constexpr int kButton = 38;
inline constexpr int kBody = 34;
inline constexpr int kSmall = 27;
inline constexpr float kPanelRadius = 36.0f;
inline constexpr float kButtonRadius = 40.0f;
}  // namespace size

enum class ButtonStyle { Primary, Accent, Quiet, Link };

// A node with a rectangle under `parent`.
engine::Node* node(engine::Scene& scene, engine::Node* parent, std::string name);
engine::ui::RectTransform* rect(engine::Node& n);
// A rectangle at `anchor` of its parent, pivot at its centre, `position` from the anchor.
engine::Node* placed(engine::Scene& scene, engine::Node* parent, std::string name, glm::vec2 anchor, glm::vec2 size,
                     glm::vec2 position = glm::vec2(0.0f));
// Fills the parent.
engine::Node* stretched(engine::Scene& scene, engine::Node* parent, std::string name);

// A rounded translucent panel (the look of every screen's card).
engine::ui::Image* panelImage(engine::Node& n, bool card = false);
engine::ui::Text* label(engine::Scene& scene, engine::Node* parent, std::string name, std::string_view text,
                        int fontSize, glm::vec4 color = palette::kText,
                        engine::ui::TextAlign align = engine::ui::TextAlign::MiddleCenter);
// A button with a "Text" label, the press animation and a command sent by name to `target`.
engine::ui::Button* button(engine::Scene& scene, engine::Node* parent, std::string name, std::string_view text,
                           ButtonStyle style, glm::vec2 anchor, glm::vec2 size, glm::vec2 position,
                           std::string_view target, std::string_view command);

}  // namespace scene::ui
