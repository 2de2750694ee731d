#pragma once
// The game's UI: the canvas with its event system and menu system, the six screens, the HUD, the
// info popup and the screen fader "ScreenFade", with the object names and child paths the menus,
// the HUD, the game flow, the shop and the gift-code exchange look up.
//
// Buttons send their commands by name to the objects "GameManager" and "ShopMenu", so the
// commands may land after the screens.
#include <functional>

namespace engine {
class Node;
class Scene;
}  // namespace engine
namespace Varnel::Kestrune {
class MenuScreen;
}

namespace scene {

// The screens whose classes live with their own subsystems. Each hook adds the screen's
// component to the node built here; left empty, a plain menu screen is used.
struct UiScreenClasses {
  std::function<Varnel::Kestrune::MenuScreen*(engine::Node& screen)> shop;
  std::function<Varnel::Kestrune::MenuScreen*(engine::Node& screen)> exchange;
  // Adds the tap handler of one shop item (the five under "Panel/GetBall/BallList").
  std::function<void(engine::Node& item)> shopItem;
};

void buildUiContent(engine::Scene& scene, const UiScreenClasses& classes = {});

}  // namespace scene
