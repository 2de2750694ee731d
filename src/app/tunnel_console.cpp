/*
 * Shows the run's state as snapshot fields and lets a typed command or the bot steer it. The level
 * and the player are asked of GameManager at each snapshot rather than kept, so a replaced or
 * absent one is noticed, and an absent one gives null. Steering goes through the scene's input,
 * while the bot is a component on a node of its own. Callbacks that capture the scene hold a
 * reference, so it must outlive them.
 */
#include "app/tunnel_console.h"

#include <nlohmann/json.hpp>

#include <cfloat>
#include <cmath>

#include "app/console.h"
#include "autoplay/autoplay.h"
#include "autoplay/menu_runs.h"
#include "game/game_manager.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "tunnel/level_manager.h"
#include "tunnel/player_control.h"

namespace app {

namespace K = Varnel::Kestrune;
using Json = Console::Json;

void bindTunnelConsole(Console& console, engine::Scene& scene) {
  console.addSnapshotField("distance", [] {
    const K::LevelManager* level = K::GameManager::LevelManager();
    // Both branches are wrapped in Json because the conditional needs one common type, which also
    // becomes the lambda's return type.
    return level ? Json(level->zOffset) : Json(nullptr);
  });
  console.addSnapshotField("speed", [] {
    const K::PlayerControl* player = K::GameManager::Player();
    return player ? Json(player->Speed()) : Json(nullptr);
  });
  console.addSnapshotField("player", [] {
    const K::PlayerControl* p = K::GameManager::Player();
    if (!p) return Json(nullptr);
    return Json{{"crashed", p->crashed},
                {"acceleration", p->acceleration},
                {"speedMultiplier", p->speedMultiplier},
                {"invincibleTimer", p->invincibleTimer},
                {"insideTunnel", p->insideTunnel},
                {"steer", p->currentSteer}};
  });
  console.addSnapshotField("level", [] {
    const K::LevelManager* l = K::GameManager::LevelManager();
    if (!l) return Json(nullptr);
    return Json{{"section", l->currentSectionIdx},
                {"blocks", l->activeBlocks.size()},
                {"generation", l->enableGeneration},
                {"currentZ", l->currentZ},
                {"cameraOffset", vec3Json(l->cameraOffset.x, l->cameraOffset.y, l->cameraOffset.z)}};
  });
  console.addSnapshotField("autoplay", [&scene] {
    const K::Autoplay* bot = scene.findComponent<K::Autoplay>();
    if (!bot) return Json(nullptr);
    return Json{{"runs", bot->runsStarted}, {"crashes", bot->crashes}, {"continues", bot->continues},
                {"giveUps", bot->giveUps}};
  });
  console.addCommand("axis", [&scene](std::string_view args) -> Json {
    std::string_view rest = args;
    const auto number = parseNumber(nextWord(rest));
    // A double beyond float's range must not be cast, so it becomes NAN here, as does a word that
    // is no number; the next check then refuses both. With `axis 1e39` the value is above FLT_MAX
    // (about 3.4e38), so the usage text is returned and the axis keeps its value.
    const float value = number && std::abs(*number) <= FLT_MAX ? static_cast<float>(*number) : NAN;
    if (!std::isfinite(value) || !rest.empty())
      return {{"error", "usage: axis V (the Horizontal axis, -1 full left to 1 full right)"}};
    scene.input().setAxis("Horizontal", value);
    return {{"ok", true}};
  });
}

// Finds the node and the component before making them, so a second call adds no second bot and
// only gives the existing one a new runs object.
void startAutoplay(engine::Scene& scene) {
  engine::Node* node = scene.findNode("Autoplay");
  if (!node) node = scene.createNode("Autoplay");
  auto* bot = node->getComponent<K::Autoplay>();
  if (!bot) bot = node->addComponent<K::Autoplay>();
  // The bot plays through the menus' own commands, as taps would.
  bot->runs = std::make_shared<K::MenuRuns>();
}

}  // namespace app
