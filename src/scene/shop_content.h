#pragma once
// The shop's part of the scene: the shop screen's classes on the screen the menus build, the
// crystals laid into the run's tunnel with their pickup sound, and the HUD's crystal count.
namespace engine {
class Scene;
}

namespace scene {

struct UiScreenClasses;

// The shop screen and its items' tap handlers, for the menus' screen builder.
void addShopScreenClasses(UiScreenClasses& classes);

// Everything else; runs after the tunnel, sound and menu content.
void buildShopContent(engine::Scene& scene);

// The crystals alone: their template, the spawner and the run's counter. Needs the tunnel's
// player and "Interactable" layer, and the sound manager for the pickup clip.
void buildCrystalContent(engine::Scene& scene);

}  // namespace scene
