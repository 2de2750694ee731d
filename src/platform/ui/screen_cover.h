#pragma once
// Whether a canvas's drawing hides everything behind it: an opaque, untextured, square and
// borderless rectangle over the whole view (a screen fader at full cover). What lies under it need
// not be drawn.
#include <cstddef>
#include <optional>

#include "platform/ui/draw_list.h"

namespace engine::ui {

// The last command of `list` that covers the view, if one does.
[[nodiscard]] std::optional<std::size_t> lastCover(const DrawList& list);
[[nodiscard]] inline bool coversView(const DrawList& list) { return lastCover(list).has_value(); }
// Drops the commands the last cover hides; true when there was one.
bool dropHidden(DrawList& list);

}  // namespace engine::ui
