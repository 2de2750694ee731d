#include "app/window_console.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace app {

void bindAppEventCommands(Console& console, engine::AppEvents& events) {
  console.addCommand("app", [&events](std::string_view args) -> Console::Json {
    std::string_view rest = args;
    const std::string_view what = nextWord(rest);
    if (what == "focus-lost") events.raise(engine::AppEvent::FocusLost);
    else if (what == "focus-gained") events.raise(engine::AppEvent::FocusGained);
    else if (what == "minimised") events.raise(engine::AppEvent::Minimised);
    else if (what == "restored") events.raise(engine::AppEvent::Restored);
    else return {{"error", "usage: app focus-lost|focus-gained|minimised|restored"}};
    return {{"ok", true}};
  });
}

void bindUiRectCommand(Console& console, engine::Scene& scene) {
  console.addCommand("uirect", [&scene](std::string_view args) -> Console::Json {
    engine::Node* node = args.empty() ? nullptr : scene.findNode(args);
    if (!node) return {{"error", "no node at that path"}};
    auto* rt = node->getComponent<engine::ui::RectTransform>();
    engine::ui::Canvas* canvas = engine::ui::canvasOf(*node);
    if (!rt || !canvas) return {{"error", "not a UI element"}};
    const engine::ui::Rect r = rt->rect();
    const glm::mat4 toCanvas = canvas->nodeToCanvas(*node);
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (const glm::vec2 corner : {r.min, glm::vec2(r.max.x, r.min.y), r.max, glm::vec2(r.min.x, r.max.y)}) {
      const glm::vec3 p = glm::vec3(toCanvas * glm::vec4(corner, 0.0f, 1.0f));
      const glm::vec2 px = canvas->canvasToScreen(canvas->projectToPlane(p));
      lo = glm::min(lo, px);
      hi = glm::max(hi, px);
    }
    return {{"rect", {lo.x, lo.y, hi.x, hi.y}}};
  });
}

}  // namespace app
