/*
 * next() puts one recorded frame into the scene and parks its host inputs in due_, which drained()
 * plays later. The gate turns away each live host input: messages are dropped, while answers are
 * paired with recorded ones by method name. Whichever half comes first waits in held_ or waiting_;
 * the live half brings the callback, the recorded half the content.
 */
#include "replay/player.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/ui/event_system.h"
#include "platform/window/app_events.h"

namespace replay {

// The decoder reads file_'s own stream, since the parameter has been moved from; file_ must stay
// declared before decoder_.
Player::Player(engine::Scene& scene, ReplayFile file)
    : scene_(scene), file_(std::move(file)), decoder_(file_.stream) {
  scene_.mainThread().setHostInputGate(this);
}

// The scene must outlive the player, and must not keep a gate pointer to it.
Player::~Player() { scene_.mainThread().setHostInputGate(nullptr); }

bool Player::next(float& dt) {
  std::string error;
  if (!decoder_.next(inputs_, error)) {
    if (!error.empty()) engine::log::error("replay: {}", error);  // decodeFile read it through already
    return false;
  }
  ++frame_;
  dt = inputs_.dt;
  if (!inputs_.appEvents.empty())
    if (auto* events = scene_.service<engine::AppEvents>())
      for (std::uint8_t e : inputs_.appEvents) events->raise(static_cast<engine::AppEvent>(e));
  if (!inputs_.pointers.empty())
    if (auto* events = engine::ui::EventSystem::current(scene_))
      for (const PointerInput& p : inputs_.pointers) {
        if (p.down) events->pointerDown({p.x, p.y}, p.id);
        else (void)events->pointerUp({p.x, p.y}, p.id);
      }
  engine::InputState& input = scene_.input();
  for (const KeyInput& k : inputs_.keys) {
    if (k.down) input.keyDown(k.code);
    else input.keyUp(k.code);
  }
  for (const AxisInput& a : inputs_.axes) {
    if (a.cleared) input.clearAxis(a.name);
    else input.setAxis(a.name, a.value);
  }
  // A changed set replaces the whole list, so an empty recorded one lifts all touches.
  if (inputs_.touchesChanged) {
    input.touches.clear();
    for (const TouchInput& t : inputs_.touches)
      input.touches.push_back({t.finger, {t.x, t.y}, static_cast<engine::TouchPhase>(t.phase)});
  }
  if (inputs_.accelerationChanged)
    input.acceleration = {inputs_.acceleration[0], inputs_.acceleration[1], inputs_.acceleration[2]};
  if (inputs_.screenChanged) {
    input.screenWidth = inputs_.screenWidth;
    input.screenHeight = inputs_.screenHeight;
    input.hasAccelerometer = inputs_.hasAccelerometer;
  }
  // drained() has to run before the next call, because this swap would move leftovers out of due_.
  due_.swap(inputs_.host);
  return true;
}

bool Player::admit(const engine::HostInput& input, Action& act) {
  // The live host's messages are the recording's to give; its answers carry the game's callback.
  if (input.kind == engine::HostInput::Kind::Message) return false;
  auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const auto& w) { return w.method == input.method; });
  if (it != waiting_.end()) {
    // Copied and erased before the callback runs, so a callback that leads back here finds the
    // list already settled.
    const engine::HostInput recorded = *it;
    waiting_.erase(it);
    if (act) act(recorded);
    return false;
  }
  held_.push_back({input, std::move(act)});
  return false;
}

void Player::answer(const engine::HostInput& recorded) {
  // The search takes the oldest match, so several calls to one method are answered in the order
  // they were held.
  auto it = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.input.method == recorded.method; });
  if (it == held_.end()) {
    waiting_.push_back(recorded);
    return;
  }
  Action act = std::move(it->act);
  held_.erase(it);
  if (act) act(recorded);
}

void Player::drained() {
  std::vector<engine::HostInput> due;
  // Emptied first, so the loop walks its own list whatever the messages and callbacks set off.
  due.swap(due_);
  for (const engine::HostInput& h : due) {
    if (h.kind == engine::HostInput::Kind::Message) scene_.sendMessage(h.object, h.method, h.arg ? &*h.arg : nullptr);
    else answer(h);
  }
}

}  // namespace replay
