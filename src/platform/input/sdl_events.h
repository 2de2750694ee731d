#pragma once
// SDL's events in the engine's terms. Window coordinates and the screen's normalised ones both
// become drawable pixels from the bottom left, so a high-DPI window and a phone read the same.
#include <glm/glm.hpp>

#include <optional>

#include "platform/input/input_event.h"

union SDL_Event;

namespace engine::input {

struct ScreenMapping {
  glm::ivec2 drawable{720, 1280};  // pixels
  glm::ivec2 window{720, 1280};    // the window system's units (points on a high-DPI screen)

  [[nodiscard]] glm::vec2 fromWindow(int x, int y) const;
  [[nodiscard]] glm::vec2 fromNormalised(float x, float y) const;
};

// Nothing for events the engine has no use for (mouse motion without the left button, touches SDL
// also reports as mouse clicks, other buttons).
[[nodiscard]] std::optional<Event> translate(const SDL_Event& event, const ScreenMapping& screen);

}  // namespace engine::input
