#pragma once
// The shop's part of the scene: the components the shop screen and the HUD's crystal count name
// in their screen files, and the crystals laid into the run's tunnel with their pickup sound.
namespace engine {
class Scene;
}

namespace scene {

struct UiScreenClasses;

// The shop screen, its items' tap handlers and the HUD's crystal count, by the names the screen
// files use.
void addShopScreenClasses(UiScreenClasses& classes);

// Everything else; runs after the tunnel, sound and menu content.
void buildShopContent(engine::Scene& scene);

// The crystals alone: their template, the spawner and the run's counter. Needs the tunnel's
// player and "Interactable" layer, and the sound manager for the pickup clip.
void buildCrystalContent(engine::Scene& scene);

}  // namespace scene
