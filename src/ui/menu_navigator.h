#pragma once
// Keyboard and controller play of the menus (a controller's d-pad arrives as the arrow keys, A as
// Return, B as Escape): the arrows move the focus between the controls of the screen on top, left
// and right step a focused slider, Return activates the focus, Escape goes back as the screen
// says (its back button or command); in a run with no screen up Escape pauses. M mutes.
#include "platform/core/component.h"

namespace engine {
class Node;
}

namespace Varnel::Kestrune {

class MenuScreen;

class MenuNavigator : public engine::ComponentOf<MenuNavigator> {
 public:
  // The screen the player is on: the top-most one shown and not fading out, or null.
  [[nodiscard]] MenuScreen* TopScreen() const;

  void Update() override;
  [[nodiscard]] std::string_view typeName() const override { return "MenuNavigator"; }

 private:
  void back(MenuScreen* screen);
  void move(int key, MenuScreen& screen);
  void activate(MenuScreen& screen);
};

}  // namespace Varnel::Kestrune
