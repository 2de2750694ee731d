#include "ui/menu_navigator.h"

#include "facade/game_facade.h"
#include "platform/config/user_settings.h"
#include "platform/core/input.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/selectable.h"
#include "sound/sound_manager.h"
#include "ui/menu_screen.h"

namespace Varnel::Kestrune {
namespace {

namespace keys = engine::keys;
using engine::ui::EventSystem;
using engine::ui::MoveDirection;

constexpr int kMuteKey = 'm';

engine::ui::Selectable* focusedControl(EventSystem& events, engine::Node& scope) {
  engine::Node* n = events.selected();
  if (!n || !EventSystem::focusable(*n)) return nullptr;
  for (const engine::Node* p = n; p; p = p->parent())
    if (p == &scope) return n->getComponent<engine::ui::Selectable>();
  return nullptr;
}

// Whether what a tap at the middle of the canvas would land on lies outside the screen: an overlay
// (the fader covering, the host's notice) is over it.
bool covered(EventSystem& events, MenuScreen& screen) {
  const auto* canvas = engine::ui::canvasOf(screen.node());
  if (!canvas) return false;
  for (const engine::Node* n = events.raycast(canvas->size() * 0.5f); n; n = n->parent()) {
    if (n == &screen.node()) return false;
    if (n->parent() == &canvas->node()) return true;
  }
  return false;
}

}  // namespace

MenuScreen* MenuNavigator::TopScreen() const {
  MenuScreen* top = nullptr;
  // Screens are made back to front, so the last one shown is drawn on top.
  scene().forEachComponent<MenuScreen>([&](MenuScreen& s) {
    if (!s.IsHiding()) top = &s;
  });
  return top;
}

void MenuNavigator::Update() {
  const engine::InputState& input = scene().input();
  EventSystem* events = EventSystem::current(scene());
  const bool typing = events && events->wantsTextInput();

  if (!typing && input.getKeyDown(kMuteKey))
    if (auto* settings = scene().service<engine::UserSettings>()) {
      settings->setMute(!settings->choices().mute);
      settings->flush();
    }

  // The screens are looked for only when a key of theirs went down: nothing to do most frames.
  bool any = input.getKeyDown(keys::kEscape) || input.getKeyDown(keys::kReturn) || input.getKeyDown(keys::kKeypadEnter);
  for (int key : {keys::kUp, keys::kDown, keys::kLeft, keys::kRight}) any = any || input.getKeyDown(key);
  if (!any) return;
  MenuScreen* screen = TopScreen();
  // Something drawn over the screen takes the keys from it (the host's overlay reads its own).
  if (screen && events && covered(*events, *screen)) return;
  if (input.getKeyDown(keys::kEscape)) {
    back(screen);
    return;
  }
  if (!screen || !events) return;
  for (int key : {keys::kUp, keys::kDown, keys::kLeft, keys::kRight})
    if (input.getKeyDown(key)) move(key, *screen);
  if (input.getKeyDown(keys::kReturn) || input.getKeyDown(keys::kKeypadEnter)) activate(*screen);
}

void MenuNavigator::back(MenuScreen* screen) {
  if (!screen) {
    if (GameFacade::CurrentState() == GameState::Playing) scene().sendMessage("GameManager", "PauseGame");
    return;
  }
  if (screen->OnBack()) return;
  if (engine::Node* button = screen->backUIItem.get()) {
    auto* events = EventSystem::current(scene());
    if (auto* s = button->getComponent<engine::ui::Selectable>();
        s && button->activeInHierarchy() && events && events->reachable(*button))
      s->submit();
    return;
  }
  if (!screen->backCommand.empty()) scene().sendMessage("GameManager", screen->backCommand);
}

void MenuNavigator::move(int key, MenuScreen& screen) {
  EventSystem& events = *EventSystem::current(scene());
  const bool sideways = key == keys::kLeft || key == keys::kRight;
  if (sideways)
    if (auto* focused = focusedControl(events, screen.node()); focused && focused->step(key == keys::kRight ? 1 : -1))
      return;
  const MoveDirection d = key == keys::kUp     ? MoveDirection::Up
                          : key == keys::kDown ? MoveDirection::Down
                          : key == keys::kLeft ? MoveDirection::Left
                                               : MoveDirection::Right;
  if (events.moveFocus(d, screen.node())) SoundManager::PlaySfx("FocusMove");
}

void MenuNavigator::activate(MenuScreen& screen) {
  EventSystem& events = *EventSystem::current(scene());
  if (auto* focused = focusedControl(events, screen.node())) {
    // Covered (the fader mid-change): a tap would not reach it, and neither does Return.
    if (events.reachable(focused->node())) focused->submit();
    return;
  }
  // Nothing focused yet (a tap beside every control cleared it): the first press focuses.
  if (events.moveFocus(MoveDirection::Down, screen.node())) SoundManager::PlaySfx("FocusMove");
}

}  // namespace Varnel::Kestrune
