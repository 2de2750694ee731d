/*
 * Raises window events by name and measures where a node appears on screen. Both measuring
 * commands find a node, project the corners of its box to window pixels and grow a rectangle
 * around them; they differ in the projection, one using the canvas and the other the main camera.
 * Results are not cut to the window, so coordinates may be negative or beyond its size. The
 * captured events object and scene must outlive the callbacks.
 */
#include "app/window_console.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "platform/core/scene.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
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
    // The whole argument is the path, so names with spaces work; an empty one gets the same answer
    // as an unknown path.
    engine::Node* node = args.empty() ? nullptr : scene.findNode(args);
    if (!node) return {{"error", "no node at that path"}};
    auto* rt = node->getComponent<engine::ui::RectTransform>();
    engine::ui::Canvas* canvas = engine::ui::canvasOf(*node);
    if (!rt || !canvas) return {{"error", "not a UI element"}};
    const engine::ui::Rect r = rt->rect();
    const glm::mat4 toCanvas = canvas->nodeToCanvas(*node);
    // The bounds start inside out, so the first corner replaces both.
    glm::vec2 lo(1e30f), hi(-1e30f);
    // Two opposite corners would not do once the element is turned: a square rotated by 45 degrees
    // can have its min and max corners at the same x, and its width then comes from the other two.
    for (const glm::vec2 corner : {r.min, glm::vec2(r.max.x, r.min.y), r.max, glm::vec2(r.min.x, r.max.y)}) {
      const glm::vec3 p = glm::vec3(toCanvas * glm::vec4(corner, 0.0f, 1.0f));
      const glm::vec2 px = canvas->canvasToScreen(canvas->projectToPlane(p));
      lo = glm::min(lo, px);
      hi = glm::max(hi, px);
    }
    return {{"rect", {lo.x, lo.y, hi.x, hi.y}}};
  });
}

void bindWorldRectCommand(Console& console, engine::Scene& scene) {
  console.addCommand("worldrect", [&scene](std::string_view args) -> Console::Json {
    engine::Node* node = args.empty() ? nullptr : scene.findNode(args);
    if (!node) return {{"error", "no node at that path"}};
    auto* renderer = node->getComponent<engine::render::MeshRenderer>();
    if (!renderer) return {{"error", "the node draws no mesh"}};
    const engine::render::Camera* camera = engine::render::Camera::main(scene);
    const engine::ui::Canvas* canvas = scene.findComponent<engine::ui::Canvas>();
    if (!camera || !canvas) return {{"error", "no camera or canvas to measure against"}};
    // The canvas supplies the window's pixel size, which sets both the camera's aspect ratio and
    // the scale of the result.
    const glm::vec2 screen(canvas->screenSize());
    const glm::mat4 vp = camera->projectionMatrix(screen.x / screen.y) * camera->viewMatrix();
    const engine::render::Bounds b = renderer->worldBounds();
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (int i = 0; i < 8; ++i) {
      // The three low bits of i choose the signs, giving the box's eight corners: i = 5 is binary
      // 101, so +x, -y, +z.
      const glm::vec3 corner = b.center + b.extents * glm::vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
      const glm::vec4 clip = vp * glm::vec4(corner, 1.0f);
      // Dividing by a w of zero or less would give no usable point, so one corner level with or
      // behind the camera makes the whole answer null, even if the rest is in view.
      if (clip.w <= 0.0f) return {{"rect", nullptr}};
      const glm::vec2 ndc = glm::vec2(clip) / clip.w;
      // Maps -1..1 to pixels and flips y, since pixels count down from the top. In an 800 by 600
      // window, (0, 0.5) becomes (400, 150).
      const glm::vec2 px((ndc.x * 0.5f + 0.5f) * screen.x, (0.5f - ndc.y * 0.5f) * screen.y);
      lo = glm::min(lo, px);
      hi = glm::max(hi, px);
    }
    return {{"rect", {lo.x, lo.y, hi.x, hi.y}}};
  });
}

}  // namespace app
