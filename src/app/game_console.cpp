/*
 * Lets a console user play the part of the phone's host: set answers, send messages to objects,
 * list the calls the game made and work the overlay. One `host` command reads a sub-command and
 * forwards it to the emulator, then replies with a plain success, the calls or the overlay's new
 * state. The snapshot fields beside it report the game state and two saved values.
 */
#include "app/game_console.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "game/game_manager.h"
#include "platform/config/settings.h"
#include "platform/core/scene.h"
#include "platform/host/host_activity.h"
#include "platform/host/host_emulator.h"
#include "platform/store/key_value_store.h"
#include "rules/saved_keys.h"

namespace app {

namespace host = engine::host;
using Varnel::Kestrune::GameManager;
using Varnel::Kestrune::SavedKeys;

namespace {

using Json = Console::Json;

// A hidden overlay is reported by kind and `showing` alone. `page` counts from 0 and `pages` is
// the total, so with 2 pages the last is page 1; a page past the end gives empty text instead of
// reading outside the list.
Json overlayJson(const host::Overlay& o) {
  Json out = {{"kind", host::overlayKindName(o.kind)}, {"showing", o.showing()}};
  if (!o.showing()) return out;
  out["title"] = o.title;
  out["page"] = o.page;
  out["pages"] = o.pages.size();
  out["text"] = o.page < o.pages.size() ? o.pages[o.page] : std::string();
  if (o.kind == host::OverlayKind::Video) out["secondsLeft"] = o.secondsLeft;
  return out;
}

Json hostCommand(engine::Scene& scene, host::HostEmulator& emulator, std::string_view args) {
  std::string_view rest = args;
  const std::string_view sub = nextWord(rest);
  if (sub == "answer") {
    const std::string method(nextWord(rest));
    const std::string value(nextWord(rest));
    // The value is a single word. Anything left over is refused, so `host answer M a b` gets the
    // usage text rather than silently losing "b".
    if (method.empty() || value.empty() || !rest.empty()) return {{"error", "usage: host answer METHOD VALUE"}};
    std::string error;
    if (!emulator.setAnswer(method, value, error)) return {{"error", error}};
    return {{"ok", true}};
  }
  if (sub == "send") {
    const std::string object(nextWord(rest));
    const std::string method(nextWord(rest));
    if (object.empty() || method.empty()) return {{"error", "usage: host send OBJECT METHOD [ARG]"}};
    // Checked here so that a mistyped object name is answered straight away.
    if (!scene.findNode(object)) return {{"error", "no object named " + object + " to send " + method + " to"}};
    // Everything after the method is one argument, inner blanks included: "a b" is sent whole.
    // With nothing there, no argument is sent, which differs from an empty one.
    emulator.send(object, method, rest.empty() ? std::nullopt : std::optional<std::string>(rest));
    return {{"ok", true}};
  }
  if (sub == "calls") {
    Json calls = Json::array();
    // A call made without an argument shows null, so it can be told from one with an empty string.
    for (const auto& c : emulator.calls())
      calls.push_back({{"method", c.method}, {"arg", c.arg ? Json(*c.arg) : Json(nullptr)}});
    return {{"calls", calls}};
  }
  if (sub == "overlay") return overlayJson(emulator.overlay());
  if (sub == "tap") {
    // The overlay is read again after the tap, so the answer shows the state the tap led to.
    emulator.advanceOverlay();
    return overlayJson(emulator.overlay());
  }
  if (sub == "close") {
    emulator.closeOverlay();
    return overlayJson(emulator.overlay());
  }
  return {{"error", "usage: host answer METHOD VALUE | host send OBJECT METHOD [ARG] | host calls | "
                    "host overlay | host tap | host close"}};
}

}  // namespace

// The handlers keep references, so the scene and the game host must outlive the console's use of
// them.
void bindGameConsole(Console& console, engine::Scene& scene, GameHost& gameHost) {
  console.addCommand("host", [&scene, &gameHost](std::string_view args) {
    return hostCommand(scene, gameHost.emulator(), args);
  });
  console.addSnapshotField("state", [] { return Json(Varnel::Kestrune::gameStateName(GameManager::CurrentState())); });
  // Straight from the store, so the saved values show whatever the game is doing.
  console.addSnapshotField("record", [&scene]() -> Json {
    // The service is looked up for each snapshot; without a store the key's fallback value is
    // shown.
    auto* store = scene.service<engine::KeyValueStore>();
    return store ? Json(Load(*store, SavedKeys::RecordDistance)) : Json(SavedKeys::RecordDistance.fallback);
  });
  console.addSnapshotField("lives", [&scene]() -> Json {
    auto* store = scene.service<engine::KeyValueStore>();
    return store ? Json(Load(*store, SavedKeys::Life)) : Json(SavedKeys::Life.fallback);
  });
}

}  // namespace app
