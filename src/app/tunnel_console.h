#pragma once
// The tunnel's console fields and commands, and the autoplay bot's hook-up.
namespace engine {
class Scene;
}

namespace app {

class Console;

// Snapshot fields `distance`, `speed`, `player`, `level` and `autoplay`; command `axis V`.
void bindTunnelConsole(Console& console, engine::Scene& scene);

// Hands the controls to the bot (--autoplay).
void startAutoplay(engine::Scene& scene);

}  // namespace app
