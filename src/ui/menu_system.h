#pragma once
// The registry of the game's screens, keyed by object name, with the history stack that makes
// showing a screen hide the current one first and a back step return to the previous one.
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "ui/menu_screen.h"

namespace Varnel::Kestrune {

class HUD;

class MenuSystem : public engine::ComponentOf<MenuSystem> {
 public:
  std::unordered_map<std::string, engine::Handle<MenuScreen>> screens;
  // The top is the current screen; a screen may appear more than once.
  std::vector<engine::Handle<MenuScreen>> screenHistory;

  [[nodiscard]] MenuScreen* CurrentScreen() const;
  [[nodiscard]] Kestrune::HUD* HUD() const { return hud.get(); }

  // The screen registered under that object name; throws std::out_of_range for any other name.
  [[nodiscard]] MenuScreen* GetScreen(const std::string& name) const;
  // Makes `screen` current after hiding the current one (the change takes twice `fade`).
  void ShowScreen(MenuScreen* screen, float fade, Callback callback);
  // Leaves the current screen and returns to the previous one.
  void GoBack(float fade, Callback callback);
  // Hides the current screen and empties the history at once.
  void ExitAll(float fade, Callback callback);

  void Awake() override;
  void Start() override;
  [[nodiscard]] std::string_view typeName() const override { return "MenuSystem"; }

 private:
  engine::Handle<Kestrune::HUD> hud;
};

}  // namespace Varnel::Kestrune
