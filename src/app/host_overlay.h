#pragma once
// The desktop host's overlays (stand-in video, interstitial, notices) drawn over the game in the
// window, as a phone's host would cover the app: it takes every tap while it is up, so the game
// underneath cannot be played behind a video.
namespace engine {
class Scene;
}

namespace app {

// Adds the overlay's view as the top-most element of the scene's "Canvas".
void buildHostOverlay(engine::Scene& scene);

}  // namespace app
