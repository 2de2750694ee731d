#pragma once
// The game's UI: the canvas with its event system and menu system, and every screen, the HUD, the
// info popup and the screen fader "ScreenFade" built from the files in assets/ui/ (see
// screen_file.h), with the object names and child paths the menus, the HUD, the game flow, the
// shop and the gift-code exchange look up.
//
// Buttons send their commands by name to the objects the files name ("GameManager",
// "ShopMenu"), so the commands may land after the screens.
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "scene/screen_file.h"

namespace engine {
class Component;
class Node;
class Scene;
}  // namespace engine

namespace scene {

// The code components the screen files may name. The menus' own are always there; the
// subsystems with screens of their own (the shop) add theirs by name.
struct UiScreenClasses {
  using Factory = std::function<engine::Component*(engine::Node& node)>;
  std::map<std::string, Factory, std::less<>> components;
};

struct UiFiles {
  UiTheme theme;
  std::vector<ScreenFile> screens;  // back to front
  std::vector<std::string> errors;  // "FILE: line N: what is wrong"
  [[nodiscard]] bool ok() const { return errors.empty(); }
};

// Reads and checks canvas.toml and every screen it lists.
[[nodiscard]] UiFiles loadUiFiles(const UiScreenClasses& classes = {});

// Any mistake in the files is logged line by line and no screen is built; the canvas still is.
void buildUiContent(engine::Scene& scene, const UiScreenClasses& classes = {});

}  // namespace scene
