#include "ui/menu_system.h"

#include <stdexcept>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "ui/hud.h"

namespace Varnel::Kestrune {
namespace {

// Hides `from`, then shows `to` once the hide has finished, unless `to` was destroyed meanwhile or
// is no longer the current screen (an ExitAll or another change during the hide): a screen shown
// outside the history would stay up over every later screen, out of reach of ExitAll.
void hideThenShow(MenuSystem& system, MenuScreen& from, MenuScreen& to, TransitionDirection direction,
                  float fade, Callback callback) {
  engine::Handle<MenuScreen> next(&to);
  engine::Handle<MenuSystem> owner(&system);
  from.Hide(fade, direction, [owner, next, direction, fade, cb = std::move(callback)] {
    if (next && owner && owner->CurrentScreen() == next.get()) next->Show(fade, direction, cb);
  });
}

}  // namespace

void MenuSystem::Awake() {
  // Room for a deep history: showing a screen allocates nothing.
  screenHistory.reserve(16);
  // Only screens active at load are registered; a later one of the same name wins.
  for (MenuScreen* s : scene().findComponents<MenuScreen>()) screens[s->node().name()] = engine::Handle<MenuScreen>(s);
  hud = scene().findComponent<Kestrune::HUD>();
}

void MenuSystem::Start() {
  MenuScreen* current = CurrentScreen();
  for (MenuScreen* s : scene().findComponents<MenuScreen>())
    if (s != current) s->node().setActive(false);
}

MenuScreen* MenuSystem::CurrentScreen() const {
  return screenHistory.empty() ? nullptr : screenHistory.back().get();
}

MenuScreen* MenuSystem::GetScreen(const std::string& name) const {
  auto it = screens.find(name);
  if (it == screens.end())
    throw std::out_of_range("no menu screen named '" + name + "' was active when the scene loaded");
  return it->second.get();
}

void MenuSystem::ShowScreen(MenuScreen* screen, float fade, Callback callback) {
  if (!screen) {
    engine::log::warn("Attempting to show null Menu Screen");
    return;
  }
  MenuScreen* previous = CurrentScreen();
  screenHistory.emplace_back(screen);
  if (previous) {
    hideThenShow(*this, *previous, *screen, TransitionDirection::Forward, fade, std::move(callback));
  } else {
    screen->Show(fade, TransitionDirection::Forward, std::move(callback));
  }
}

void MenuSystem::GoBack(float fade, Callback callback) {
  if (screenHistory.empty()) return;
  MenuScreen* current = screenHistory.back().get();
  screenHistory.pop_back();
  MenuScreen* previous = CurrentScreen();
  if (!current) return;  // destroyed since it was shown
  if (previous) {
    hideThenShow(*this, *current, *previous, TransitionDirection::Back, fade, std::move(callback));
  } else {
    current->Hide(fade, TransitionDirection::Back, std::move(callback));
  }
}

void MenuSystem::ExitAll(float fade, Callback callback) {
  if (screenHistory.empty()) return;
  MenuScreen* current = screenHistory.back().get();
  screenHistory.clear();
  if (current) current->Hide(fade, TransitionDirection::Back, std::move(callback));
}

}  // namespace Varnel::Kestrune
