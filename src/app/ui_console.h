#pragma once
// The menus' and HUD's console: `tap X Y`, `click PATH`, `type PATH TEXT`, `controls PATH`, `info TEXT`, the snapshot fields
// `screens`, `currentScreen`, `history`, `fader`, `hud`, `popup`, and the UI node fields `text`,
// `alpha`, `color` and `fontSize`.
namespace engine {
class Scene;
}

namespace app {

class Console;

void bindUiConsole(Console& console, engine::Scene& scene);

}  // namespace app
