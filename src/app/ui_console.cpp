/*
 * Drives the menus from text commands and reports what they show. Commands find their target,
 * check that it can take the action and then go through the scene's UI event system, so a tap
 * lands on whatever receives it at that point. Snapshot fields search the scene anew at each call
 * and give null or an empty list when their source is absent. Replies name elements by the same
 * paths that the commands accept. The callbacks keep a reference to the scene, which must outlive
 * them.
 */
#include "app/ui_console.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <string>

#include "app/console.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_group.h"
#include "ui/hud.h"
#include "ui/info_popup.h"
#include "ui/menu_screen.h"
#include "ui/menu_system.h"

namespace app {
namespace {

using Json = Console::Json;
namespace K = Varnel::Kestrune;

// A UI node's path from below its canvas ("MainMenu/Panel/StartButton"): a PATH the console takes.
Json uiPath(const engine::Node* n) {
  // A tap that nothing received passes null here, so its reply is a null target rather than an
  // error.
  if (!n) return nullptr;
  std::string path = n->name();
  // Climbs from the parent, putting names in front, and stops at the canvas or at a node without a
  // parent, neither of which is added. For StartButton under Panel, MainMenu and Canvas the path
  // grows to Panel/StartButton, then MainMenu/Panel/StartButton, and ends there.
  for (const engine::Node* p = n->parent(); p && p->parent() && !p->getComponent<engine::ui::Canvas>(); p = p->parent())
    path = p->name() + "/" + path;
  return path;
}

Json colorJson(const glm::vec4& c) { return Json::array({c.r, c.g, c.b, c.a}); }

K::MenuSystem* menus(engine::Scene& scene) { return scene.findComponent<K::MenuSystem>(true); }

}  // namespace

void bindUiConsole(Console& console, engine::Scene& scene) {
  console.addCommand("tap", [&scene](std::string_view args) -> Json {
    std::string_view rest = args;
    const auto x = parseNumber(nextWord(rest));
    const auto y = parseNumber(nextWord(rest));
    // Both words are parsed before the test, so `tap 10` lacks its second number and gets the
    // usage text without any tap.
    if (!x || !y) return {{"error", "usage: tap X Y"}};
    auto* events = engine::ui::EventSystem::current(scene);
    if (!events) return {{"error", "the scene has no UI event system"}};
    return {{"target", uiPath(events->tap({static_cast<float>(*x), static_cast<float>(*y)}).receiver())}};
  });

  console.addCommand("click", [&scene](std::string_view args) -> Json {
    std::string_view rest = args;
    const std::string_view path = nextWord(rest);
    if (path.empty()) return {{"error", "usage: click PATH"}};
    engine::Node* node = scene.findNode(path);
    if (!node) return {{"error", "no node at " + std::string(path)}};
    // An inactive parent also counts, since the test covers the whole hierarchy; an element in a
    // hidden menu is refused rather than tapped through.
    if (!node->activeInHierarchy()) return {{"error", std::string(path) + " is not active"}};
    glm::vec2 point;
    if (!engine::ui::EventSystem::centreOnScreen(*node, point))
      return {{"error", std::string(path) + " is not a UI element"}};
    auto* events = engine::ui::EventSystem::current(scene);
    if (!events) return {{"error", "the scene has no UI event system"}};
    // The tap is aimed at the element's centre, not handed to the element, so the reply names the
    // actual receiver. It can differ from PATH, for example when a child or a covering element
    // takes the tap.
    return {{"target", uiPath(events->tap(point).receiver())}};
  });

  console.addCommand("type", [&scene](std::string_view args) -> Json {
    std::string_view rest = args;
    const std::string_view path = nextWord(rest);
    if (path.empty()) return {{"error", "usage: type PATH TEXT"}};
    engine::Node* node = scene.findNode(path);
    if (!node) return {{"error", "no node at " + std::string(path)}};
    auto* field = node->getComponent<engine::ui::InputField>();
    if (!field) return {{"error", std::string(path) + " is not a text entry"}};
    // The refusals come before the focus is touched, so a command that fails leaves the selection
    // as it was.
    if (!field->isInteractable()) return {{"error", std::string(path) + " does not take input now"}};
    auto* events = engine::ui::EventSystem::current(scene);
    if (!events) return {{"error", "the scene has no UI event system"}};
    // As a player would: the entry takes focus, then the keys arrive.
    if (events->selected() != node) events->setSelected(node);
    else if (!field->isFocused()) field->submit();  // focused by keys after a submit: editing again
    // Only the path was split off, so the remaining text goes in as one piece and may contain
    // spaces.
    events->textInput(rest);
    return {{"ok", true}};
  });

  // A screen without a canvas group reports alpha 0, the same number as one faded out completely;
  // read it together with `active`.
  console.addSnapshotField("screens", [&scene] {
    Json out = Json::array();
    for (auto* s : scene.findComponents<K::MenuScreen>(true))
      out.push_back({{"name", s->node().name()},
                     {"active", s->node().activeInHierarchy()},
                     {"alpha", s->CanvasGroup() ? s->CanvasGroup()->alpha : 0.0f}});
    return out;
  });
  console.addSnapshotField("currentScreen", [&scene]() -> Json {
    // Without a menu system the current screen stays null, so one test at the end covers both that
    // case and a system that has no current screen.
    auto* m = menus(scene);
    K::MenuScreen* current = m ? m->CurrentScreen() : nullptr;
    return current ? Json(current->node().name()) : Json(nullptr);
  });
  // The focused element as `click` takes it; null when nothing (alive and shown) is focused.
  console.addSnapshotField("focus", [&scene]() -> Json {
    auto* events = engine::ui::EventSystem::current(scene);
    engine::Node* n = events ? events->selected() : nullptr;
    return n && n->activeInHierarchy() ? uiPath(n) : Json(nullptr);
  });
  console.addSnapshotField("history", [&scene] {
    Json out = Json::array();
    // Empty entries are written as null instead of being skipped, so positions in the output match
    // those in the history.
    if (auto* m = menus(scene))
      for (const auto& h : m->screenHistory) out.push_back(h ? Json(h->node().name()) : Json(nullptr));
    return out;
  });
  console.addSnapshotField("fader", [&scene]() -> Json {
    // The fader is found by its node name, so renaming that node turns this field into null.
    engine::Node* fade = scene.findNode("ScreenFade");
    auto* group = fade ? fade->getComponent<engine::ui::UIGroup>() : nullptr;
    if (!group) return nullptr;
    return {{"active", fade->activeInHierarchy()}, {"alpha", group->alpha}};
  });
  console.addSnapshotField("hud", [&scene]() -> Json {
    auto* hud = scene.findComponent<K::HUD>(true);
    if (!hud) return nullptr;
    // Paths are relative to the HUD's node. A missing label, or one without a Text component,
    // makes only its own entry null and leaves the others readable. Capturing by reference is fine
    // because the lambda is used only within this call.
    auto textAt = [&](const char* path) -> Json {
      engine::Node* n = hud->node().find(path);
      auto* t = n ? n->getComponent<engine::ui::Text>() : nullptr;
      return t ? Json(t->text()) : Json(nullptr);
    };
    return {{"alpha", hud->CanvasGroup() ? hud->CanvasGroup()->alpha : 0.0f},
            {"distance", textAt("DistancePanel/Distance")},
            {"speed", textAt("SpeedPanel/Speed")}};
  });
  console.addSnapshotField("popup", [&scene]() -> Json {
    auto* popup = scene.findComponent<K::InfoPopup>(true);
    if (!popup) return nullptr;
    return {{"text", popup->Message()}, {"showing", popup->IsShowing()}, {"alpha", popup->Alpha()}};
  });

  // Adds to the fields already in `out` and leaves nodes without a RectTransform alone.
  console.addNodeFields([](engine::Node& node, Json& out) {
    if (!node.getComponent<engine::ui::RectTransform>()) return;
    // The entry is tried first, so a node that has both an InputField and a Text reports what the
    // entry holds.
    if (auto* field = node.getComponent<engine::ui::InputField>()) out["text"] = field->text();
    else if (auto* t = node.getComponent<engine::ui::Text>()) out["text"] = t->text();
    // How opaque the element is drawn: every group above it multiplied.
    out["alpha"] = engine::ui::groupAlpha(node);
    // Components are held by a base type, hence the cast. The first Graphic found supplies the
    // colour and ends the search; with none, the `color` key is left out.
    for (const auto& c : node.components())
      if (auto* g = dynamic_cast<engine::ui::Graphic*>(c.get())) {
        out["color"] = colorJson(g->tintedColor());
        break;
      }
  });
}

}  // namespace app
